# The users of the saver live in a comma-decimal locale, and a program that formats or
# parses numbers through the C library behaves differently there than in the "C" locale
# the suite would otherwise inherit. So the window, dialog and end-to-end tests, and the
# logic tests with a QCoreApplication alive, are registered a second time to run under
# ru_RU.UTF-8. CI machines usually have only C.UTF-8, so the locale is compiled into a
# private folder of the build first (a test fixture) and selected through LOCPATH.

set(NIVALIS_USER_LOCALE ru_RU.UTF-8)
set(NIVALIS_USER_LOCALE_DIR "${CMAKE_BINARY_DIR}/test-locales")
set(NIVALIS_USER_LOCALE_ENVIRONMENT
    "LANG=${NIVALIS_USER_LOCALE}"
    "LC_ALL=${NIVALIS_USER_LOCALE}"
    "LOCPATH=${NIVALIS_USER_LOCALE_DIR}")

add_test(NAME locale.compile_ru_RU
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run
                 sh ${CMAKE_SOURCE_DIR}/scripts/make-test-locale ${NIVALIS_USER_LOCALE_DIR} ru_RU UTF-8)
set_tests_properties(locale.compile_ru_RU PROPERTIES FIXTURES_SETUP nivalis_user_locale)

# A Windows build's tests run under Wine, which takes the user's locale from LANG when the
# C library knows it: the Windows tests that run in Russian and in English set LANG
# themselves, with NIVALIS_USER_LOCALE_WINE_ENVIRONMENT and the fixture. The logic tests
# are not registered a second time there: a Windows program's C library stays in the "C"
# locale unless the program changes it, which none of ours does.
if(WIN32)
    set(NIVALIS_USER_LOCALE_WINE_ENVIRONMENT "LOCPATH=${NIVALIS_USER_LOCALE_DIR}")
    add_test(NAME locale.compile_en_US
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run
                     sh ${CMAKE_SOURCE_DIR}/scripts/make-test-locale ${NIVALIS_USER_LOCALE_DIR} en_US UTF-8)
    set_tests_properties(locale.compile_en_US PROPERTIES FIXTURES_SETUP nivalis_user_locale)
    function(nivalis_test_in_user_locale)
    endfunction()
    function(nivalis_discover_tests_in_user_locale)
    endfunction()
    return()
endif()

# Runs an already added test (add_test) in the users' locale; ENVIRONMENT adds variables.
function(nivalis_test_in_user_locale test)
    cmake_parse_arguments(arg "" "" "ENVIRONMENT" ${ARGN})
    set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "${NIVALIS_USER_LOCALE_ENVIRONMENT};${arg_ENVIRONMENT}"
        FIXTURES_REQUIRED nivalis_user_locale)
endfunction()

# Discovers the GoogleTest cases of a target again under TEST_PREFIX, with several
# environment variables (and optionally a fixture they need). gtest_discover_tests splits
# its PROPERTIES on semicolons, so an ENVIRONMENT of several variables would keep only the
# first; a script that ctest reads after the discovery sets them on the discovered cases.
function(nivalis_discover_tests_with_environment target)
    cmake_parse_arguments(arg "" "TEST_PREFIX;TEST_FILTER;FIXTURES_REQUIRED" "ENVIRONMENT" ${ARGN})
    string(MAKE_C_IDENTIFIER "${target}_${arg_TEST_PREFIX}" id)
    set(list ${id}_TESTS)
    set(filter "")
    if(arg_TEST_FILTER)
        set(filter TEST_FILTER "${arg_TEST_FILTER}")
    endif()
    gtest_discover_tests(${target}
        TEST_PREFIX "${arg_TEST_PREFIX}"
        TEST_LIST ${list}
        ${filter}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60)
    set(fixture "")
    if(arg_FIXTURES_REQUIRED)
        set(fixture "\n    FIXTURES_REQUIRED ${arg_FIXTURES_REQUIRED}")
    endif()
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${id}_environment.cmake")
    file(WRITE "${script}"
        "if(${list})\n"
        "  set_tests_properties(\${${list}} PROPERTIES\n"
        "    ENVIRONMENT \"${arg_ENVIRONMENT}\"${fixture})\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# Discovers the GoogleTest cases of a target a second time, to run in the users' locale,
# named TEST_PREFIX then "ru_RU." (core.ru_RU.X beside core.X); TEST_FILTER narrows them to
# the cases that touch numbers.
function(nivalis_discover_tests_in_user_locale target)
    cmake_parse_arguments(arg "" "TEST_PREFIX;TEST_FILTER" "ENVIRONMENT" ${ARGN})
    nivalis_discover_tests_with_environment(${target}
        TEST_PREFIX "${arg_TEST_PREFIX}ru_RU."
        TEST_FILTER "${arg_TEST_FILTER}"
        FIXTURES_REQUIRED nivalis_user_locale
        ENVIRONMENT ${NIVALIS_USER_LOCALE_ENVIRONMENT} ${arg_ENVIRONMENT})
endfunction()
