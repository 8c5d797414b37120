# Project-wide compile options and helpers.

add_library(shewhart_options INTERFACE)
target_compile_options(shewhart_options INTERFACE -Wall -Wextra -Wundef)
if(SHEWHART_WERROR)
    target_compile_options(shewhart_options INTERFACE -Werror)
endif()
target_compile_definitions(shewhart_options INTERFACE
    QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
# The version number reaches the code through one generated header (shewhart_version.h).
configure_file(${PROJECT_SOURCE_DIR}/cmake/shewhart_version.h.in
    ${PROJECT_BINARY_DIR}/generated/shewhart_version.h @ONLY)
target_include_directories(shewhart_options INTERFACE ${PROJECT_BINARY_DIR}/generated)
# Debian's hardening flags (dpkg-buildflags with every hardening feature: stack protector,
# fortified functions, format checks, read-only relocations bound at start), for the plain
# builds the package is made from. Flags that only name the build folder are left out, so that
# builds of different checkouts share the compiler cache.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS AND NOT SHEWHART_SANITIZE AND NOT SHEWHART_FUZZ)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        set(kept)
        foreach(flag IN LISTS flags)
            # Optimisation and debug information stay the build type's; prefix maps name the
            # folder; PIE is the compiler's default and CMake's choice.
            if(NOT flag MATCHES "^(-O[0-9s]?|-g|-ffile-prefix-map=.*|-fdebug-prefix-map=.*|-specs=.*|-fPIE|-pie)$")
                list(APPEND kept ${flag})
            endif()
        endforeach()
        set(SHEWHART_HARDENING_${kind} ${kept})
    endforeach()
    target_compile_options(shewhart_options INTERFACE ${SHEWHART_HARDENING_CXXFLAGS})
    foreach(flag IN LISTS SHEWHART_HARDENING_CPPFLAGS)
        if(flag MATCHES "^-D(.+)$")
            target_compile_definitions(shewhart_options INTERFACE ${CMAKE_MATCH_1})
        else()
            target_compile_options(shewhart_options INTERFACE ${flag})
        endif()
    endforeach()
    target_link_options(shewhart_options INTERFACE ${SHEWHART_HARDENING_LDFLAGS})
endif()

if(SHEWHART_SANITIZE)
    target_compile_options(shewhart_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(shewhart_options INTERFACE -fsanitize=address,undefined)
    # Tests stop at the first finding; leaks that system libraries keep for the life of the
    # process (fonts, plugins) are suppressed by name, the detection itself stays on.
    set(SHEWHART_SANITIZER_ENV
        "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endif()

# shewhart_add_test(NAME SOURCES... LIBS...): one QtTest executable, run offscreen with a timeout.
function(shewhart_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/locale_init.cpp)
    target_link_libraries(${name} PRIVATE shewhart_options Qt6::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    # Each test runs twice: under C.UTF-8 and under the users' own ru_RU.UTF-8 (decimal comma).
    foreach(locale C.UTF-8 ru_RU.UTF-8)
        set(test ${name})
        if(locale STREQUAL "ru_RU.UTF-8")
            set(test ${name}_ru)
        endif()
        add_test(NAME ${test} COMMAND ${name})
        set(env QT_QPA_PLATFORM=offscreen LC_ALL=${locale} LANG=${locale} ${SHEWHART_SANITIZER_ENV})
        set_tests_properties(${test} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    endforeach()
endfunction()
