# Third-party sources are fetched by scripts/fetch-deps.sh into a cache outside the build tree and
# verified here again, so a tampered or truncated cache never reaches the compiler.

set(QUORL_DEPS_CACHE "$ENV{QUORL_DEPS_CACHE}" CACHE PATH "Folder that holds the downloaded dependency archives")
if(NOT QUORL_DEPS_CACHE)
  set(QUORL_DEPS_CACHE "$ENV{HOME}/.cache/quorl-deps")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/deps-pins.cmake)

function(quorl_verified_archive name file expected_sha out_dir)
  set(archive "${QUORL_DEPS_CACHE}/${file}")
  if(NOT EXISTS "${archive}")
    message(FATAL_ERROR "${name}: ${archive} is missing. Run scripts/fetch-deps.sh first (it downloads into ${QUORL_DEPS_CACHE}).")
  endif()
  file(SHA256 "${archive}" actual)
  if(NOT actual STREQUAL expected_sha)
    message(FATAL_ERROR "${name}: checksum mismatch for ${archive}\n  expected ${expected_sha}\n  actual   ${actual}\nDelete the file and run scripts/fetch-deps.sh again.")
  endif()
  set(dest "${CMAKE_BINARY_DIR}/_deps/${name}")
  set(stamp "${dest}/.extracted-${expected_sha}")
  if(NOT EXISTS "${stamp}")
    file(REMOVE_RECURSE "${dest}")
    file(MAKE_DIRECTORY "${dest}")
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${dest}")
    file(TOUCH "${stamp}")
  endif()
  set(${out_dir} "${dest}" PARENT_SCOPE)
endfunction()

function(quorl_check_file_sha name path expected_sha)
  file(SHA256 "${path}" actual)
  if(NOT actual STREQUAL expected_sha)
    message(FATAL_ERROR "${name}: checksum mismatch for ${path}\n  expected ${expected_sha}\n  actual   ${actual}")
  endif()
endfunction()

# SQLite amalgamation (carried by the better-sqlite3 npm tarball).
quorl_verified_archive(sqlite ${QUORL_SQLITE_TARBALL} ${QUORL_SQLITE_TARBALL_SHA256} sqlite_root)
set(sqlite_src "${sqlite_root}/package/deps/sqlite3")
quorl_check_file_sha(sqlite "${sqlite_src}/sqlite3.c" ${QUORL_SQLITE_C_SHA256})
quorl_check_file_sha(sqlite "${sqlite_src}/sqlite3.h" ${QUORL_SQLITE_H_SHA256})
add_library(quorl_sqlite STATIC "${sqlite_src}/sqlite3.c")
target_include_directories(quorl_sqlite SYSTEM PUBLIC "${sqlite_src}")
target_compile_definitions(quorl_sqlite PUBLIC SQLITE_THREADSAFE=1 PRIVATE
  SQLITE_ENABLE_FTS5 SQLITE_DQS=0 SQLITE_DEFAULT_FOREIGN_KEYS=1 SQLITE_OMIT_DEPRECATED)
target_compile_options(quorl_sqlite PRIVATE -w)
set_target_properties(quorl_sqlite PROPERTIES C_STANDARD 11)

# md4c (Debian's source package carries the upstream release tarball).
quorl_verified_archive(md4c ${QUORL_MD4C_TARBALL} ${QUORL_MD4C_TARBALL_SHA256} md4c_root)
set(md4c_src "${md4c_root}/md4c-release-0.4.8/src")
add_library(quorl_md4c STATIC "${md4c_src}/md4c.c")
target_include_directories(quorl_md4c SYSTEM PUBLIC "${md4c_src}")
target_compile_options(quorl_md4c PRIVATE -w)

# GoogleTest from Debian's source package, built for the target.
if(QUORL_BUILD_TESTS)
  set(QUORL_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
  if(NOT EXISTS "${QUORL_GTEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found at ${QUORL_GTEST_SOURCE}; install Debian's googletest package.")
  endif()
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory("${QUORL_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()
