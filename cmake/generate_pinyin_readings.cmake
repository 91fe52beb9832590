# Turns Unihan's reading fields into the program's Mandarin reading table. Run as:
#   cmake -DINPUT=<Unihan_Readings.txt.bz2> -DBZIP2=<bzip2> -DWORK=<unpacked text> -DOUTPUT=<table .inc> -P <this file>
#
# A character's readings are those of kMandarin, kTGHZ2013 and kXHC1983 together, in that order
# (the first is the most common reading); a character without any of them takes kHanyuPinyin's.
# Each reading is a toned syllable kept as lower-case ASCII letters without the tone ("v" for u
# with diaeresis, "e" for e with circumflex). The syllable list holds every toned syllable once,
# sorted by its letters and then by its tone (neutral last), so one letter string can stand at
# several places; a character with more than one reading points at a set of syllable numbers.
#
# The generated table stores one 16-bit entry for every code point of a fixed list of ranges:
# 0xFFFF for no reading, below the syllable count one syllable, above it one reading set.

cmake_minimum_required(VERSION 3.25)

if(NOT INPUT OR NOT OUTPUT OR NOT BZIP2 OR NOT WORK)
  message(FATAL_ERROR "generate_pinyin_readings.cmake needs -DINPUT=... -DBZIP2=... -DWORK=... and -DOUTPUT=...")
endif()

# The ranges the table covers, in the order the lookup tries them (first and last, hexadecimal).
set(ranges 3400 9FED 20000 2D016 3007 3007 E815 E864 FA18 FA18 2F835 2F835 30EDD 30EDE)
set(max_set_size 10)

# Characters Unihan gives no reading although they are read in Mandarin: the ideographic zero,
# and the private-use points of GB18030's two-byte codes whose characters Unicode encoded later;
# such a point reads as the character it stands for. "=<code point>" copies that character's
# readings, anything else is the reading itself.
set(supplement
  3007 li2ng
  E816 =20087 E817 =20089 E818 =200CC E81E =9FB4 E826 =9FB5 E82B =9FB6 E82C =9FB7
  E831 =215D7 E832 =9FB8 E83B =2298F E843 =9FB9 E854 =9FBA E855 =241FE E864 =9FBB)

execute_process(COMMAND "${BZIP2}" -dc "${INPUT}" OUTPUT_FILE "${WORK}" RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "Pinyin reading table: ${BZIP2} could not unpack ${INPUT} (${unpacked}).")
endif()
file(STRINGS "${WORK}" lines ENCODING UTF-8
  REGEX "^U\\+[0-9A-F]+\tk(Mandarin|TGHZ2013|XHC1983|HanyuPinyin)\t")
list(LENGTH lines line_count)
if(line_count LESS 10000)
  message(FATAL_ERROR "Pinyin reading table: ${INPUT} holds only ${line_count} reading lines; it is not Unihan's reading file.")
endif()

# Whole-text edits first, which are cheap, and then one pass over the lines. The dictionary
# fields put locations before the readings ("0442.080:hang 1290.030*:xing", several readings
# after one location separated by commas); each tone mark becomes its tone's digit next to the
# vowel, which keeps the syllable apart from its other tones until the letters are taken out.
list(JOIN lines "\n" text)
string(REGEX REPLACE "[0-9][0-9.,*]*:" "" text "${text}")
string(REPLACE "," " " text "${text}")
foreach(pair
    "ā;a1" "á;a2" "ǎ;a3" "à;a4" "ē;e1" "é;e2" "ě;e3" "è;e4" "ī;i1" "í;i2" "ǐ;i3" "ì;i4"
    "ō;o1" "ó;o2" "ǒ;o3" "ò;o4" "ū;u1" "ú;u2" "ǔ;u3" "ù;u4" "ǖ;v1" "ǘ;v2" "ǚ;v3" "ǜ;v4" "ü;v"
    "ế;e2" "ề;e4" "ê;e" "ḿ;m2" "ń;n2" "ň;n3" "ǹ;n4"
    "̄;1" "́;2" "̌;3" "̀;4")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(REPLACE "${from}" "${to}" text "${text}")
endforeach()
string(REPLACE "\n" ";" lines "${text}")

set(code_points "")
set(last_cp "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^U\\+([0-9A-F]+)\tk([A-Za-z0-9]+)\t(.*)$")
    continue()
  endif()
  set(field "${CMAKE_MATCH_2}")
  string(STRIP "${CMAKE_MATCH_3}" value)
  math(EXPR cp "0x${CMAKE_MATCH_1}")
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

# The supplement is checked against the data: a point that Unihan now reads must leave the list,
# and a target that Unihan does not read gives its point no reading.
set(supplemented 0)
list(LENGTH supplement supplement_length)
math(EXPR supplement_last "${supplement_length} - 1")
foreach(at RANGE 0 ${supplement_last} 2)
  math(EXPR value_at "${at} + 1")
  list(GET supplement ${at} point_hex)
  list(GET supplement ${value_at} reading)
  math(EXPR point "0x${point_hex}")
  if(DEFINED M_${point} OR DEFINED T_${point} OR DEFINED X_${point} OR DEFINED H_${point})
    message(FATAL_ERROR "Pinyin reading table: Unihan now reads U+${point_hex}; take it out of the supplement.")
  endif()
  if(reading MATCHES "^=([0-9A-F]+)$")
    math(EXPR target "0x${CMAKE_MATCH_1}")
    foreach(f M T X H)
      if(DEFINED ${f}_${target})
        set(${f}_${point} "${${f}_${target}}")
      endif()
    endforeach()
    if(DEFINED M_${point} OR DEFINED T_${point} OR DEFINED X_${point} OR DEFINED H_${point})
      list(APPEND code_points ${point})
      math(EXPR supplemented "${supplemented} + 1")
    endif()
  else()
    set(M_${point} "${reading}")
    list(APPEND code_points ${point})
    math(EXPR supplemented "${supplemented} + 1")
  endif()
endforeach()

# Each character's readings, and every toned syllable once.
set(syllables "")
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
  set(R_${cp} "${readings}")
  foreach(s IN LISTS readings)
    if(NOT DEFINED SEEN_${s})
      set(SEEN_${s} 1)
      list(APPEND syllables "${s}")
    endif()
  endforeach()
endforeach()

set(keys "")
foreach(s IN LISTS syllables)
  if(NOT s MATCHES "^[a-z]+[1-4]?[a-z]*$")
    message(FATAL_ERROR "Pinyin reading table: the reading \"${s}\" holds a mark this generator does not know.")
  endif()
  string(REGEX REPLACE "[1-4]" "" letters "${s}")
  set(tone 5)
  if(s MATCHES "([1-4])")
    set(tone "${CMAKE_MATCH_1}")
  endif()
  # ':' sorts below every letter, so a syllable comes before the longer ones it begins.
  set(KEY_${s} "${letters}:${tone}")
  list(APPEND keys "${letters}:${tone}")
endforeach()
list(SORT keys)
list(LENGTH keys syllable_count)

set(syllable_rows "")
set(index 0)
set(letter_strings "")
foreach(key IN LISTS keys)
  set(IDX_${key} ${index})
  string(REGEX REPLACE ":.*$" "" letters "${key}")
  string(APPEND syllable_rows "    \"${letters}\",\n")
  if(NOT DEFINED LETTERS_${letters})
    set(LETTERS_${letters} 1)
    list(APPEND letter_strings "${letters}")
  endif()
  math(EXPR index "${index} + 1")
endforeach()
list(LENGTH letter_strings letter_string_count)

# One entry per character: its syllable's number, or the number of its reading set.
set(set_rows "")
set(set_count 0)
foreach(cp IN LISTS code_points)
  list(LENGTH R_${cp} count)
  if(count EQUAL 1)
    set(E_${cp} ${IDX_${KEY_${R_${cp}}}})
    continue()
  endif()
  if(count GREATER max_set_size)
    message(FATAL_ERROR "Pinyin reading table: code point ${cp} has ${count} readings, more than ${max_set_size}.")
  endif()
  set(numbers "")
  foreach(s IN LISTS R_${cp})
    list(APPEND numbers ${IDX_${KEY_${s}}})
  endforeach()
  list(JOIN numbers "_" set_key)
  if(NOT DEFINED SET_${set_key})
    math(EXPR SET_${set_key} "${syllable_count} + ${set_count}")
    list(JOIN numbers ", " row)
    string(APPEND set_rows "    {${count}, {${row}}},\n")
    math(EXPR set_count "${set_count} + 1")
  endif()
  set(E_${cp} ${SET_${set_key}})
endforeach()
math(EXPR entry_limit "${syllable_count} + ${set_count}")
if(entry_limit GREATER_EQUAL 65535)
  message(FATAL_ERROR "Pinyin reading table: ${entry_limit} syllables and sets do not fit in a 16-bit entry.")
endif()

# The entries of the ranges, and the characters that fall outside every range.
set(entry_rows "")
set(range_rows "")
set(offset 0)
set(covered 0)
list(LENGTH ranges range_length)
math(EXPR range_last "${range_length} - 1")
foreach(at RANGE 0 ${range_last} 2)
  math(EXPR last_at "${at} + 1")
  list(GET ranges ${at} first_hex)
  list(GET ranges ${last_at} last_hex)
  math(EXPR first "0x${first_hex}")
  math(EXPR last "0x${last_hex}")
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
// ${syllable_count} toned syllables (${letter_string_count} letter strings), ${set_count} reading sets, ${covered} characters with readings (${supplemented} of them from the supplement).

constexpr uint32_t kGeneratedSyllableCount = ${syllable_count};
constexpr uint32_t kGeneratedSetCount = ${set_count};
constexpr uint32_t kGeneratedReadCodePoints = ${covered};
constexpr uint32_t kGeneratedEntryCount = ${offset};

constexpr const char* kGeneratedSyllables[kGeneratedSyllableCount] = {
${syllable_rows}};

constexpr GeneratedReadingSet kGeneratedSets[kGeneratedSetCount] = {
${set_rows}};

constexpr GeneratedRange kGeneratedRanges[] = {
${range_rows}};

constexpr uint16_t kGeneratedEntries[kGeneratedEntryCount] = {
${entry_rows}};
")
file(WRITE "${OUTPUT}" "${content}")
message(STATUS "Pinyin reading table: ${syllable_count} toned syllables, ${letter_string_count} letter strings, ${set_count} sets, ${covered} characters.")
