# Options, compiler flags and the functions that turn a folder into a target.

option(QUELM_BUILD_TESTS "Build the unit tests" ON)
option(QUELM_RUN_TESTS "Register the built tests with ctest (off where the target cannot run here)" ON)
option(QUELM_BUILD_BENCH "Build the benchmarks (Google Benchmark, pugixml)" OFF)
option(QUELM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUELM_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Release is -O2, not CMake's -O3: at -O3 GCC 12 reports bogus -Wrestrict overlaps inside
# libstdc++'s std::string code, and warnings are errors.
foreach(lang C CXX)
    string(REPLACE "-O3" "-O2" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
endforeach()

if(WIN32)
    # Wide (W) Win32 functions and TCHAR mappings everywhere, including third-party code built here;
    # no min/max macros, and <windows.h> without the rarely used headers (a file that needs one,
    # such as <winsvc.h>, includes it itself).
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

set(quelm_sanitizers "")
if(QUELM_SANITIZE)
    set(quelm_sanitizers address,undefined)
endif()
if(QUELM_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUELM_FUZZ needs clang (libFuzzer); configure with the fuzz preset")
    endif()
    # Every object is instrumented for coverage; only the fuzz targets link libFuzzer's main.
    set(quelm_sanitizers fuzzer-no-link,address,undefined)
endif()
if(quelm_sanitizers)
    # Undefined behaviour stops the program like a memory error does, so a test or a fuzz run fails.
    add_compile_options(-fsanitize=${quelm_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${quelm_sanitizers} -fno-sanitize-recover=all)
endif()

# Our own targets only: third-party code built here (GoogleTest for Windows) keeps its own flags.
function(quelm_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# quelm_platform_sources(<out-var> <folder>)
# The folder's .cpp files for this target: name_win.cpp only for Windows, name_posix.cpp only for the
# native build. The glob is checked again at every build, so a new file needs no manual re-configure.
function(quelm_platform_sources out folder)
    file(GLOB files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    if(WIN32)
        list(FILTER files EXCLUDE REGEX "_posix\\.cpp$")
    else()
        list(FILTER files EXCLUDE REGEX "_win\\.cpp$")
    endif()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# quelm_add_core_library(<name> <folder> [DEPENDS <target>...])
# A library from one folder; a folder of headers only gives an interface library. Nothing is linked
# with it unless a target names it (or a library it names depends on it).
function(quelm_add_core_library name folder)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
    quelm_platform_sources(sources ${folder})
    if(sources)
        add_library(${name} STATIC ${sources})
        set(scope PUBLIC)
        quelm_target_defaults(${name})
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_link_libraries(${name} ${scope} ${arg_DEPENDS})
endfunction()

# quelm_add_console_tool(<name> <folder> [LINK <target>...])
# A console program from one folder, linked with the libraries it names. Nothing is defined while the
# folder has no sources yet. On Windows its entry point is wmain (-municode): the C runtime hands it
# the UTF-16 command line, so file names in any language reach it intact.
function(quelm_add_console_tool name folder)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LINK")
    quelm_platform_sources(sources ${folder})
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${arg_LINK})
    quelm_target_defaults(${name})
    if(WIN32)
        target_link_options(${name} PRIVATE -municode)
    endif()
endfunction()
