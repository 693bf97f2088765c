# GoogleTest, how test executables become ctest tests, the Wine runner and the fuzz targets.

set(QUELM_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for cross targets")
set(QUELM_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine loader that runs the x86_64 Windows tests")
set(QUELM_FUZZ_SECONDS 60 CACHE STRING "Longest run of each fuzz target under ctest, in seconds")
set(QUELM_FUZZ_RUNS 20000 CACHE STRING "Inputs each fuzz target tries under ctest")

# A Windows process takes its ANSI code page from the locale once, when it starts, so tests that need
# another code page than the default 1252 run in a process of their own. A suite whose name ends in
# Cp<page> (EncodingCp936, ...) runs only in that process, with LC_ALL set to the page's locale.
set(QUELM_CODE_PAGE_LOCALES "936=zh_CN.UTF-8")
set(QUELM_DEFAULT_LOCALE C.UTF-8)
# A user locale that differs from the system's: Wine takes the system locale (GetACP) from LC_CTYPE and
# the user's, which threads start with (CP_THREAD_ACP), from LC_MESSAGES. A suite whose name ends in
# UserLocale<page> runs in a process of its own with the system's 1252 and the user's <page>.
set(QUELM_USER_LOCALES "936=zh_CN.UTF-8")

set(quelm_run_windows_tests OFF)
if(QUELM_RUN_TESTS AND WIN32 AND CMAKE_CROSSCOMPILING)
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
        message(FATAL_ERROR "Only the x86_64 Windows build can run here; configure 32-bit with QUELM_RUN_TESTS=OFF")
    endif()
    set(quelm_run_windows_tests ON)
    set(QUELM_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
    # A list: the runner, then the prefix it works in; ctest puts it before every test executable.
    set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tools/wine-run.sh;${QUELM_WINE_PREFIX}")
endif()

if(QUELM_RUN_TESTS)
    enable_testing()
endif()
if(quelm_run_windows_tests)
    # Creating the prefix takes a while; as a fixture it happens once, before the first test needs it,
    # and shows up in the test log with its own time. The runner creates it too when run by hand.
    add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --init)
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP quelm_wine_prefix TIMEOUT 900
                                                ENVIRONMENT "QUELM_WINE=${QUELM_WINE}")
endif()

macro(quelm_provide_gtest)
    if(NOT TARGET GTest::gtest_main)
        if(CMAKE_CROSSCOMPILING)
            set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
            set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
            # Win32 locking inside GoogleTest even though the posix compiler variant offers pthreads.
            set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
            add_subdirectory("${QUELM_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" SYSTEM EXCLUDE_FROM_ALL)
        else()
            find_package(GTest REQUIRED)
        endif()
    endif()
endmacro()

# The tests' data folder as the test program sees it: a Unix path natively, the same folder through
# Wine's Z: drive for Windows, spelled as the body of a C string literal.
function(quelm_test_data_dir out)
    set(dir "${PROJECT_SOURCE_DIR}/tests/data")
    if(WIN32)
        string(REPLACE "/" "\\\\" dir "Z:${dir}")
    endif()
    set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# quelm_add_gtest_run(<target> <test-name> LOCALE <locale> [USER_LOCALE <locale>] [FILTER <gtest-filter>])
# One ctest test that runs the whole GoogleTest executable once (or the part the filter selects)
# with LC_ALL set, or with USER_LOCALE: LC_CTYPE set to LOCALE and LC_MESSAGES to USER_LOCALE. A
# failing case fails the test, and --output-on-failure shows the case's output.
function(quelm_add_gtest_run target test_name)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "LOCALE;USER_LOCALE;FILTER" "")
    set(args "")
    if(arg_FILTER)
        set(args "--gtest_filter=${arg_FILTER}")
    endif()
    add_test(NAME ${test_name} COMMAND ${target} ${args} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set(environment "LC_ALL=${arg_LOCALE}" "GTEST_COLOR=no")
    if(arg_USER_LOCALE)
        set(environment "LC_ALL=" "LANG=${arg_LOCALE}" "LC_CTYPE=${arg_LOCALE}" "LC_MESSAGES=${arg_USER_LOCALE}"
                        "GTEST_COLOR=no")
    endif()
    if(QUELM_SANITIZE)
        list(APPEND environment "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1"
             "UBSAN_OPTIONS=print_stacktrace=1")
    endif()
    if(quelm_run_windows_tests)
        list(APPEND environment "QUELM_WINE=${QUELM_WINE}")
        set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED quelm_wine_prefix)
    endif()
    set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 900)
endfunction()

# quelm_add_gtest_executable(<name> <folder> [SOURCES <file>...] [LINK <target>...])
# One GoogleTest executable from the folder's sources (with the _win/_posix rule) and SOURCES, linked with
# the LINK libraries, registered as one ctest test per code-page group.
function(quelm_add_gtest_executable name folder)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LINK")
    quelm_platform_sources(sources ${folder})
    if(NOT sources)
        return()
    endif()
    quelm_provide_gtest()
    add_executable(${name} ${sources} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest_main)
    quelm_target_defaults(${name})
    # The code under test comes from its libraries, built as they ship; the tests' own sources are not
    # optimised in any build, where -O2 would take most of a two-core build's time for nothing they prove.
    target_compile_options(${name} PRIVATE -O0)
    quelm_test_data_dir(data_dir)
    target_compile_definitions(${name} PRIVATE "QUELM_TEST_DATA_DIR=\"${data_dir}\"")
    if(NOT QUELM_RUN_TESTS)
        return()
    endif()

    set(grouped "")
    foreach(entry IN LISTS QUELM_CODE_PAGE_LOCALES)
        string(REPLACE "=" ";" entry "${entry}")
        list(GET entry 0 page)
        list(GET entry 1 locale)
        # Suite names: "SuiteCp936.Case", "Prefix/SuiteCp936.Case/0" (value-parameterized) and
        # "SuiteCp936/0.Case" (typed).
        set(suites "*Cp${page}.*:*Cp${page}/*")
        quelm_add_gtest_run(${name} ${name}.cp${page} LOCALE ${locale} FILTER "${suites}")
        list(APPEND grouped "${suites}")
    endforeach()
    foreach(entry IN LISTS QUELM_USER_LOCALES)
        string(REPLACE "=" ";" entry "${entry}")
        list(GET entry 0 page)
        list(GET entry 1 locale)
        set(suites "*UserLocale${page}.*:*UserLocale${page}/*")
        quelm_add_gtest_run(${name} ${name}.user${page} LOCALE ${QUELM_DEFAULT_LOCALE} USER_LOCALE ${locale}
                            FILTER "${suites}")
        list(APPEND grouped "${suites}")
    endforeach()
    set(filter "")
    if(grouped)
        list(JOIN grouped ":" excluded)
        set(filter "-${excluded}")
    endif()
    quelm_add_gtest_run(${name} ${name} LOCALE ${QUELM_DEFAULT_LOCALE} FILTER "${filter}")
endfunction()

# quelm_add_fuzz_targets(<folder> [SOURCES <shared-source>...] [LINK <target>...])
# Each <folder>/<target>.cpp is a libFuzzer target, built with the shared sources. Its ctest test
# tries QUELM_FUZZ_RUNS inputs from a fixed random seed, starting from the seeds in
# <folder>/corpus/<target>/ and an emptied folder in the build tree for what it finds: the same
# inputs on every run, so a test run never fails on a new find by chance. Longer, open-ended fuzzing
# is done by hand.
function(quelm_add_fuzz_targets folder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
    file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        get_filename_component(target ${source} NAME_WE)
        add_executable(${target} ${source} ${arg_SOURCES})
        target_link_libraries(${target} PRIVATE ${arg_LINK})
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
        quelm_target_defaults(${target})
        if(NOT QUELM_RUN_TESTS)
            continue()
        endif()
        set(found "${CMAKE_BINARY_DIR}/fuzz-corpus/${target}")
        set(artifacts "${CMAKE_BINARY_DIR}/fuzz-artifacts")
        file(MAKE_DIRECTORY "${found}" "${artifacts}")
        set(corpus "${found}")
        set(seeds "${PROJECT_SOURCE_DIR}/${folder}/corpus/${target}")
        if(IS_DIRECTORY "${seeds}")
            list(APPEND corpus "${seeds}")
        endif()
        add_test(NAME fuzz.${target}
                 COMMAND bash -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\"" fuzz "${found}"
                         $<TARGET_FILE:${target}> -seed=1 -runs=${QUELM_FUZZ_RUNS}
                         -max_total_time=${QUELM_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
                         -print_final_stats=1 -artifact_prefix=${artifacts}/${target}- ${corpus})
        set_tests_properties(fuzz.${target} PROPERTIES TIMEOUT 600 ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1")
    endforeach()
endfunction()

# quelm_add_gui_test(<name> <script> TIMEOUT <seconds> [LOCK <resource>...] [FIXTURES <fixture>...]
#                    [ENVIRONMENT <var=value>...] ARGS <argument>...)
# A Python test that drives real programs under Wine, on a display of its own. A failure leaves a screenshot of
# each of its displays and a report of what ran beside it in the build's test-failures folder.
function(quelm_add_gui_test name script)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT" "LOCK;FIXTURES;ENVIRONMENT;ARGS")
    add_test(NAME ${name} COMMAND /usr/bin/python3 "${script}" ${arg_ARGS})
    set(environment "QUELM_WINE=${QUELM_WINE}" "QUELM_TEST_FAILURES=${CMAKE_BINARY_DIR}/test-failures"
                    ${arg_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT} ENVIRONMENT "${environment}")
    if(arg_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${arg_LOCK}")
    endif()
    if(arg_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES}")
    endif()
endfunction()
