# Builds a delay-load import library for one system DLL: every function of the toolchain's own
# import library, so that any call the program makes links as before, but the DLL is loaded at the
# first call instead of at process start.
# Arguments: -DNM=... -DDLLTOOL=... -DSYSTEM_LIB=<lib*.a> -DDLL=<name.dll> -DDEF=<out .def>
#            -DOUT=<out lib*.a> [-DEXCLUDE_PREFIX=<names that belong to another DLL>]
execute_process(COMMAND ${NM} -g --defined-only ${SYSTEM_LIB}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read ${SYSTEM_LIB}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]* I __imp_[A-Za-z0-9_@]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".* I __imp_" "" name "${line}")
  if(EXCLUDE_PREFIX AND name MATCHES "^${EXCLUDE_PREFIX}")
    continue()
  endif()
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "no functions found in ${SYSTEM_LIB}")
endif()
list(JOIN names "\n" body)
file(WRITE ${DEF} "LIBRARY ${DLL}\nEXPORTS\n${body}\n")
execute_process(COMMAND ${DLLTOOL} --input-def ${DEF} --output-delaylib ${OUT} --dllname ${DLL}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dlltool failed for ${DLL}")
endif()
