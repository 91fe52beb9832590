# Generates the Traditional Chinese character table at build time from opencc's STCharacters
# dictionary (Debian package opencc). The program compiles the generated table in and does not
# need opencc at run time.
#
# quorl_chinese_character_table(<out_var>): sets <out_var> to the generated .inc file, whose folder
# the including target must add to its include path.

find_program(QUORL_OPENCC_DICT opencc_dict NO_CMAKE_FIND_ROOT_PATH)
find_file(QUORL_OPENCC_ST_CHARACTERS STCharacters.ocd2
  PATHS /usr/share/opencc /usr/local/share/opencc
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

function(quorl_chinese_character_table out_var)
  if(NOT QUORL_OPENCC_DICT OR NOT QUORL_OPENCC_ST_CHARACTERS)
    message(FATAL_ERROR "The Traditional Chinese character table is generated from opencc's STCharacters "
      "dictionary, but opencc_dict or STCharacters.ocd2 was not found. Install the Debian package opencc "
      "(scripts/lib/common.sh does), then configure again.")
  endif()
  set(text "${CMAKE_CURRENT_BINARY_DIR}/st_characters.txt")
  set(table "${CMAKE_CURRENT_BINARY_DIR}/chinese_characters.inc")
  set(generator "${PROJECT_SOURCE_DIR}/cmake/generate_chinese_characters.cmake")
  add_custom_command(
    OUTPUT "${table}"
    COMMAND "${QUORL_OPENCC_DICT}" -i "${QUORL_OPENCC_ST_CHARACTERS}" -o "${text}" -f ocd2 -t text
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${text}" "-DOUTPUT=${table}" -P "${generator}"
    DEPENDS "${QUORL_OPENCC_ST_CHARACTERS}" "${generator}"
    COMMENT "Generating the Traditional Chinese character table from opencc"
    VERBATIM)
  set(${out_var} "${table}" PARENT_SCOPE)
endfunction()
