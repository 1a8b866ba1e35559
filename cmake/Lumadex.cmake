# Build-wide settings: dependencies, sanitizers, output folders and test helpers.

option(LUMADEX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(LUMADEX_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
set(LUMADEX_DIST_NAME "" CACHE STRING "Subfolder of dist/ that receives the shipped programs")

if(DEFINED ENV{LUMADEX_DEPS})
  set(LUMADEX_DEPS "$ENV{LUMADEX_DEPS}")
else()
  set(LUMADEX_DEPS "$ENV{HOME}/.cache/lumadex-deps")
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()

if(LUMADEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # One self-contained executable: the MinGW runtime and every library linked in.
  add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Release programs carry no symbol table: the saver's image then ends with its last
  # section, and the payload follows it directly.
  add_link_options($<$<CONFIG:Release>:-s>)
endif()

if(WIN32)
  # MinGW's zlib package carries an import library too; the saver must not need its DLL.
  set(ZLIB_USE_STATIC_LIBS ON)
  if(ZLIB_LIBRARY_RELEASE MATCHES "\\.dll\\.a$")  # found by an earlier configuration
    unset(ZLIB_LIBRARY_RELEASE CACHE)
    unset(ZLIB_LIBRARY CACHE)
  endif()
endif()
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(PNG REQUIRED)

# libmpg123 (LGPL-2.1) decodes MP3 sounds: Debian's libmpg123-dev natively, for Windows the
# static library that scripts/setup builds from Debian's source.
find_path(MPG123_INCLUDE_DIR mpg123.h)
find_library(MPG123_LIBRARY NAMES mpg123)
if(NOT MPG123_INCLUDE_DIR OR NOT MPG123_LIBRARY)
  message(FATAL_ERROR "libmpg123 not found (run scripts/setup)")
endif()
add_library(Mpg123::Mpg123 UNKNOWN IMPORTED)
set_target_properties(Mpg123::Mpg123 PROPERTIES IMPORTED_LOCATION "${MPG123_LIBRARY}"
                      INTERFACE_INCLUDE_DIRECTORIES "${MPG123_INCLUDE_DIR}")
if(WIN32)
  set_property(TARGET Mpg123::Mpg123 PROPERTY INTERFACE_LINK_LIBRARIES shlwapi)
endif()

# JSON (header-only): the Debian package's CMake package natively, its headers copied into
# the dependency prefix for the Windows builds.
find_package(nlohmann_json 3 QUIET)
if(NOT TARGET nlohmann_json::nlohmann_json)
  find_path(LUMADEX_JSON_INCLUDE nlohmann/json.hpp REQUIRED)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LUMADEX_JSON_INCLUDE}")
endif()

# HTTP server of the studio: Debian's compiled cpp-httplib natively (with the options its
# package was built with); the cross builds use the library's single header from the same
# Debian source, which the setup copies into the dependency prefix.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUMADEX_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(lumadex_httplib INTERFACE)
  target_link_libraries(lumadex_httplib INTERFACE PkgConfig::LUMADEX_HTTPLIB)
else()
  find_path(LUMADEX_HTTPLIB_INCLUDE httplib.h REQUIRED)
  find_package(Threads REQUIRED)
  add_library(lumadex_httplib INTERFACE)
  target_include_directories(lumadex_httplib SYSTEM INTERFACE "${LUMADEX_HTTPLIB_INCLUDE}")
  target_link_libraries(lumadex_httplib INTERFACE Threads::Threads)
  if(WIN32)
    target_link_libraries(lumadex_httplib INTERFACE ws2_32)  # a system DLL
  endif()
endif()

if(WIN32)
  find_package(GTest CONFIG QUIET)
endif()
if(NOT GTest_FOUND)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

set(LUMADEX_DIST_DIR "${CMAKE_SOURCE_DIR}/dist/${LUMADEX_DIST_NAME}")

# Places a shipped program in dist/<preset>/.
function(lumadex_dist target)
  if(LUMADEX_DIST_NAME)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMADEX_DIST_DIR}")
  endif()
endfunction()

set(LUMADEX_WINE_RUN "${CMAKE_SOURCE_DIR}/tests/win/wine-run")

# A GoogleTest program. Natively each case becomes a CTest test; for Windows the
# whole program is one CTest test run under Wine in a throw-away prefix.
function(lumadex_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(WIN32)
    add_test(NAME ${name} COMMAND ${LUMADEX_WINE_RUN} $<TARGET_FILE:${name}> ${T_ARGS})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS wine
                         ENVIRONMENT "LUMADEX_SAVER=$<$<TARGET_EXISTS:vexa>:$<TARGET_FILE:vexa>>")
  else()
    gtest_discover_tests(${name} EXTRA_ARGS ${T_ARGS} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS native)
  endif()
endfunction()
