# Turns Unihan's reading fields into the program's Mandarin reading table. Run as:
#   cmake -DINPUT=<Unihan_Readings.txt.bz2> -DBZIP2=<bzip2> -DWORK=<unpacked text>
#         -DSUPPLEMENT=<supplement file> -DOUTPUT=<table .inc> -P <this file>
#
# A character's readings are those of kMandarin, kTGHZ2013 and kXHC1983 together; a character
# without any of them takes kHanyuPinyin's. The matcher compares letters only, so each reading is
# kept as its lower-case ASCII letters without the tone ("v" for u with diaeresis, "e" for e with
# circumflex), a character's repeats are dropped and its readings are kept in alphabetical order.
# The supplement file adds what Unihan lacks, each line with its source.
#
# The generated table stores one 16-bit entry for every code point of a fixed list of ranges:
# 0xFFFF for no reading, below the syllable count one syllable, from it on one reading row. The
# build stops when the data no longer gives the table the program was written against: a mark
# this file cannot map, a character with more than ten readings, a syllable count other than
# Unihan's or a telling character whose readings changed.

cmake_minimum_required(VERSION 3.25)

if(NOT INPUT OR NOT OUTPUT OR NOT BZIP2 OR NOT WORK OR NOT SUPPLEMENT)
  message(FATAL_ERROR "generate_pinyin_readings.cmake needs -DINPUT=... -DBZIP2=... -DWORK=... -DSUPPLEMENT=... "
    "and -DOUTPUT=...")
endif()

# The ranges the table covers, in the order the lookup tries them (first and last, hexadecimal).
set(ranges 3400 9FED 20000 2D016 3007 3007 E815 E864 FA18 FA18 2F835 2F835 30EDD 30EDE)
set(max_readings 10)
# Unihan 15.0 reads its characters with this many toneless syllables.
set(expected_syllables 422)
# Characters whose readings show that the fields were read and merged as intended, with the
# readings they must have.
set(telling
  4E2D zhong  6587 wen  56FD guo  884C hang|heng|xing  957F chang|zhang  91CD chong|zhong  4E86 le|liao
  7684 de|di  3007 ling|xing|yuan  7EFF lu|lv)

# Stops the build; the pieces of the reason are joined as they are (a piece holds no ';').
function(stop)
  string(JOIN "" reason ${ARGN})
  message(FATAL_ERROR "Pinyin reading table: ${reason}")
endfunction()

execute_process(COMMAND "${BZIP2}" -dc "${INPUT}" OUTPUT_FILE "${WORK}" RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  stop("${BZIP2} could not unpack ${INPUT} (${unpacked}).")
endif()
file(STRINGS "${WORK}" lines ENCODING UTF-8
  REGEX "^U\\+[0-9A-F]+\tk(Mandarin|TGHZ2013|XHC1983|HanyuPinyin)\t")
list(LENGTH lines line_count)
if(line_count LESS 10000)
  stop("${INPUT} holds only ${line_count} reading lines; it is not Unihan's reading file.")
endif()

# Whole-text edits first, which are cheap, and then one pass over the lines. The dictionary
# fields put locations before the readings ("0442.080:hang 1290.030*:xing", several readings
# after one location separated by commas); every marked letter becomes its plain letter, and a
# mark left over stops the build below.
list(JOIN lines "\n" text)
string(REGEX REPLACE "[0-9][0-9.,*]*:" "" text "${text}")
string(REPLACE "," " " text "${text}")
foreach(pair
    "ā;a" "á;a" "ǎ;a" "à;a" "ē;e" "é;e" "ě;e" "è;e" "ī;i" "í;i" "ǐ;i" "ì;i"
    "ō;o" "ó;o" "ǒ;o" "ò;o" "ū;u" "ú;u" "ǔ;u" "ù;u" "ǖ;v" "ǘ;v" "ǚ;v" "ǜ;v" "ü;v"
    "ế;e" "ề;e" "ê;e" "ḿ;m" "ń;n" "ň;n" "ǹ;n"
    "̄;" "́;" "̌;" "̀;")
  list(GET pair 0 from)
  list(LENGTH pair has_to)
  set(to "")
  if(has_to EQUAL 2)
    list(GET pair 1 to)
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
endforeach()
string(REPLACE "\n" ";" lines "${text}")

set(code_points "")
set(last_cp "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^U\\+([0-9A-F]+)\tk([A-Za-z0-9]+)\t(.*)$")
    continue()
  endif()
  set(hex "${CMAKE_MATCH_1}")
  set(field "${CMAKE_MATCH_2}")
  string(STRIP "${CMAKE_MATCH_3}" value)
  if(NOT value MATCHES "^[a-z]+( +[a-z]+)*$")
    stop("U+${hex} k${field} reads \"${value}\", which holds a letter this generator cannot map.")
  endif()
  math(EXPR cp "0x${hex}")
  # A private-use point stands for whatever its user makes it; it reads only through the supplement.
  if(cp GREATER_EQUAL 57344 AND cp LESS_EQUAL 63743)
    continue()
  endif()
  string(REGEX REPLACE " +" ";" value "${value}")
  if(field STREQUAL "Mandarin")
    set(M_${cp} "${value}")
  elseif(field STREQUAL "TGHZ2013")
    set(T_${cp} "${value}")
  elseif(field STREQUAL "XHC1983")
    set(X_${cp} "${value}")
  else()
    set(H_${cp} "${value}")
  endif()
  if(NOT cp STREQUAL last_cp)
    list(APPEND code_points ${cp})
    set(last_cp ${cp})
  endif()
endforeach()

# Each character's readings: the three fields together, the fourth only without them.
foreach(cp IN LISTS code_points)
  set(readings "")
  foreach(f M T X)
    if(DEFINED ${f}_${cp})
      list(APPEND readings ${${f}_${cp}})
    endif()
  endforeach()
  if(readings STREQUAL "" AND DEFINED H_${cp})
    set(readings ${H_${cp}})
  endif()
  list(REMOVE_DUPLICATES readings)
  list(SORT readings)
  set(R_${cp} "${readings}")
endforeach()

# The supplement is checked against the data: a point that Unihan now reads must leave the file,
# and a line that would give no reading is a mistake.
file(STRINGS "${SUPPLEMENT}" supplement_lines ENCODING UTF-8)
set(supplemented 0)
foreach(line IN LISTS supplement_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^U\\+([0-9A-F]+)[ \t]+([^|]*[^| \t])[ \t]*\\|[ \t]*(.*)$")
    stop("the supplement line \"${line}\" is not a code point, readings, '|' and a source.")
  endif()
  set(point_hex "${CMAKE_MATCH_1}")
  set(given "${CMAKE_MATCH_2}")
  string(STRIP "${CMAKE_MATCH_3}" source)
  if(source STREQUAL "")
    stop("the supplement line for U+${point_hex} names no source.")
  endif()
  math(EXPR point "0x${point_hex}")
  if(DEFINED R_${point})
    stop("Unihan now reads U+${point_hex}; take it out of the supplement.")
  endif()
  if(given MATCHES "^=U\\+([0-9A-F]+)$")
    set(target_hex "${CMAKE_MATCH_1}")
    math(EXPR target "0x${target_hex}")
    if(NOT DEFINED R_${target} OR R_${target} STREQUAL "")
      stop("the supplement gives U+${point_hex} the readings of U+${target_hex}, which Unihan does not read.")
    endif()
    set(R_${point} "${R_${target}}")
  elseif(given MATCHES "^[a-z]+([ \t]+[a-z]+)*$")
    string(REGEX REPLACE "[ \t]+" ";" readings "${given}")
    list(REMOVE_DUPLICATES readings)
    list(SORT readings)
    set(R_${point} "${readings}")
  else()
    stop("the supplement line for U+${point_hex} reads \"${given}\", which is neither toneless letters "
      "nor =U+ and a code point.")
  endif()
  list(APPEND code_points ${point})
  math(EXPR supplemented "${supplemented} + 1")
endforeach()

# Every syllable once, in alphabetical order.
set(syllables "")
foreach(cp IN LISTS code_points)
  list(LENGTH R_${cp} count)
  if(count GREATER max_readings)
    math(EXPR cp_hex "${cp}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE ";" ", " readings "${R_${cp}}")
    stop("code point ${cp_hex} has ${count} readings (${readings}), more than ${max_readings}.")
  endif()
  foreach(s IN LISTS R_${cp})
    if(NOT DEFINED SEEN_${s})
      set(SEEN_${s} 1)
      list(APPEND syllables "${s}")
    endif()
  endforeach()
endforeach()
list(SORT syllables)
list(LENGTH syllables syllable_count)
if(NOT syllable_count EQUAL expected_syllables)
  stop("the readings give ${syllable_count} distinct syllables where Unihan 15.0 gives ${expected_syllables}, "
    "so ${INPUT} is another version or a mark was mapped wrongly.")
endif()

list(LENGTH telling telling_length)
math(EXPR telling_last "${telling_length} - 1")
foreach(at RANGE 0 ${telling_last} 2)
  math(EXPR readings_at "${at} + 1")
  list(GET telling ${at} point_hex)
  list(GET telling ${readings_at} expected)
  string(REPLACE "|" ";" expected "${expected}")
  math(EXPR point "0x${point_hex}")
  if(NOT "${R_${point}}" STREQUAL "${expected}")
    string(REPLACE ";" ", " found "${R_${point}}")
    string(REPLACE ";" ", " expected "${expected}")
    stop("U+${point_hex} reads \"${found}\" where \"${expected}\" was expected.")
  endif()
endforeach()

set(syllable_rows "")
set(index 0)
foreach(s IN LISTS syllables)
  set(IDX_${s} ${index})
  string(APPEND syllable_rows "    \"${s}\",\n")
  math(EXPR index "${index} + 1")
endforeach()

# One entry per character: its syllable's number, or the number of its reading row; characters
# with the same readings share one row.
set(row_lines "")
set(row_count 0)
set(several 0)
foreach(cp IN LISTS code_points)
  list(LENGTH R_${cp} count)
  if(count EQUAL 0)
    continue()
  endif()
  if(count EQUAL 1)
    set(E_${cp} ${IDX_${R_${cp}}})
    continue()
  endif()
  math(EXPR several "${several} + 1")
  set(numbers "")
  foreach(s IN LISTS R_${cp})
    list(APPEND numbers ${IDX_${s}})
  endforeach()
  list(JOIN numbers "_" row_key)
  if(NOT DEFINED ROW_${row_key})
    math(EXPR ROW_${row_key} "${syllable_count} + ${row_count}")
    list(JOIN numbers ", " row)
    string(APPEND row_lines "    {${count}, {${row}}},\n")
    math(EXPR row_count "${row_count} + 1")
  endif()
  set(E_${cp} ${ROW_${row_key}})
endforeach()
math(EXPR entry_limit "${syllable_count} + ${row_count}")
if(entry_limit GREATER_EQUAL 65535)
  stop("${entry_limit} syllables and rows do not fit in a 16-bit entry.")
endif()

# The entries of the ranges, and the characters that fall outside every range.
set(entry_rows "")
set(range_rows "")
set(offset 0)
set(covered 0)
set(lowest "")
list(LENGTH ranges range_length)
math(EXPR range_last "${range_length} - 1")
foreach(at RANGE 0 ${range_last} 2)
  math(EXPR last_at "${at} + 1")
  list(GET ranges ${at} first_hex)
  list(GET ranges ${last_at} last_hex)
  math(EXPR first "0x${first_hex}")
  math(EXPR last "0x${last_hex}")
  if(lowest STREQUAL "" OR first LESS lowest)
    set(lowest ${first})
    set(lowest_hex ${first_hex})
  endif()
  string(APPEND range_rows "    {0x${first_hex}, 0x${last_hex}, ${offset}},\n")
  set(row "")
  set(in_row 0)
  foreach(cp RANGE ${first} ${last})
    if(DEFINED E_${cp} AND NOT DEFINED DONE_${cp})
      # A point in two ranges is looked up in the first only.
      set(DONE_${cp} 1)
      string(APPEND row "${E_${cp}},")
      math(EXPR covered "${covered} + 1")
    else()
      string(APPEND row "65535,")
    endif()
    math(EXPR in_row "${in_row} + 1")
    if(in_row EQUAL 16)
      string(APPEND entry_rows "    ${row}\n")
      set(row "")
      set(in_row 0)
    endif()
  endforeach()
  if(NOT row STREQUAL "")
    string(APPEND entry_rows "    ${row}\n")
  endif()
  math(EXPR offset "${offset} + ${last} - ${first} + 1")
endforeach()
list(LENGTH code_points read_count)
math(EXPR outside "${read_count} - ${covered}")
if(outside GREATER 0)
  message(WARNING "Pinyin reading table: ${outside} characters with a reading lie outside the table's ranges and read as none.")
endif()

set(content "// Generated from Unihan's reading fields by cmake/generate_pinyin_readings.cmake. Do not edit.
// ${syllable_count} syllables, ${row_count} reading rows, ${covered} characters with readings (${several} with several, ${supplemented} from the supplement).

constexpr uint32_t kGeneratedSyllableCount = ${syllable_count};
constexpr uint32_t kGeneratedRowCount = ${row_count};
constexpr uint32_t kGeneratedReadCodePoints = ${covered};
constexpr uint32_t kGeneratedEntryCount = ${offset};
constexpr char32_t kGeneratedLowestCodePoint = 0x${lowest_hex};

constexpr std::string_view kGeneratedSyllables[kGeneratedSyllableCount] = {
${syllable_rows}};

constexpr GeneratedReadingRow kGeneratedRows[kGeneratedRowCount] = {
${row_lines}};

constexpr GeneratedRange kGeneratedRanges[] = {
${range_rows}};

constexpr uint16_t kGeneratedEntries[kGeneratedEntryCount] = {
${entry_rows}};
")
file(WRITE "${OUTPUT}" "${content}")
message(STATUS "Pinyin reading table: ${syllable_count} syllables, ${row_count} rows, ${covered} characters "
  "with readings, ${several} of them with several, ${supplemented} from the supplement.")
