# The version of a build. project(VERSION) holds the release number (SHEWHART_RELEASE_VERSION);
# a build from a git checkout adds the commit it is made from, its date in UTC and its short
# hash: 0.1.0+git20261213.163012.1a2b3c4 (SHEWHART_BUILD_VERSION). Each new commit is then a
# newer package version, so a rebuilt package replaces the installed one. Outside git (a source
# archive) the build version is the release number alone. It is taken when CMake configures,
# and CMake configures again when the checkout's HEAD moves.
set(SHEWHART_RELEASE_VERSION ${PROJECT_VERSION})
set(SHEWHART_BUILD_VERSION ${PROJECT_VERSION})
set(SHEWHART_BUILD_SOURCE "release ${PROJECT_VERSION}")
string(TIMESTAMP SHEWHART_BUILD_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR}
            log -1 --abbrev=7 --date=format-local:%Y%m%d.%H%M%S --format=%cd.%h%n%H%n%cD HEAD
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND commit MATCHES "^([0-9]+\\.[0-9]+\\.[0-9a-f]+)\n([0-9a-f]+)\n(.+)$")
        set(SHEWHART_BUILD_VERSION "${PROJECT_VERSION}+git${CMAKE_MATCH_1}")
        set(SHEWHART_BUILD_SOURCE "commit ${CMAKE_MATCH_2}")
        set(SHEWHART_BUILD_DATE "${CMAKE_MATCH_3}")
        # Configure again when HEAD moves: a commit, a checkout of another branch.
        execute_process(
            COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --path-format=absolute
                --git-path HEAD --git-path packed-refs
            OUTPUT_VARIABLE git_files OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(
            COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} symbolic-ref -q HEAD
            OUTPUT_VARIABLE head_ref OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(head_ref)
            execute_process(
                COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse
                    --path-format=absolute --git-path ${head_ref}
                OUTPUT_VARIABLE ref_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            string(APPEND git_files "\n${ref_file}")
        endif()
        string(REPLACE "\n" ";" git_files "${git_files}")
        foreach(file IN LISTS git_files)
            if(EXISTS "${file}")
                set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
            endif()
        endforeach()
    endif()
endif()
message(STATUS "Shewhart build version: ${SHEWHART_BUILD_VERSION}")
