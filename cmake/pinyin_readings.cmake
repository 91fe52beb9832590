# Generates the Mandarin reading table of the pinyin name match at build time from the Unihan
# database of Debian's unicode-data package. The program compiles the generated table in and does
# not need the package at run time.
#
# quorl_pinyin_reading_table(<out_var>): sets <out_var> to the generated .inc file, whose folder
# the including target must add to its include path.

find_file(QUORL_UNIHAN_READINGS Unihan_Readings.txt.bz2
  PATHS /usr/share/unicode /usr/local/share/unicode
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_program(QUORL_BZIP2 bzip2 NO_CMAKE_FIND_ROOT_PATH)

function(quorl_pinyin_reading_table out_var)
  if(NOT QUORL_UNIHAN_READINGS OR NOT QUORL_BZIP2)
    message(FATAL_ERROR "The pinyin reading table is generated from Unihan_Readings.txt.bz2, but that file "
      "or the bzip2 program was not found. Install the Debian packages unicode-data and bzip2 "
      "(scripts/lib/common.sh does), then configure again.")
  endif()
  set(table "${CMAKE_CURRENT_BINARY_DIR}/pinyin_readings.inc")
  set(generator "${PROJECT_SOURCE_DIR}/cmake/generate_pinyin_readings.cmake")
  # The readings Unihan lacks, each with its source.
  set(supplement "${PROJECT_SOURCE_DIR}/index/query/pinyin_supplement.txt")
  add_custom_command(
    OUTPUT "${table}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${QUORL_UNIHAN_READINGS}" "-DBZIP2=${QUORL_BZIP2}"
      "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/unihan_readings.txt" "-DSUPPLEMENT=${supplement}" "-DOUTPUT=${table}"
      -P "${generator}"
    DEPENDS "${QUORL_UNIHAN_READINGS}" "${generator}" "${supplement}"
    COMMENT "Generating the pinyin reading table from Unihan"
    VERBATIM)
  set(${out_var} "${table}" PARENT_SCOPE)
endfunction()
