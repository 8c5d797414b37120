# Fails when a C++ file of src/, tests/, tools/, bench/, fuzz/ or packaging/ differs from what clang-format makes
# of it (.clang-format at the top). Run by ctest as the test "format":
#   cmake -DCLANG_FORMAT=clang-format -DSOURCE_DIR=<top> -P cmake/check_format.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false
    ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
    ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/fuzz/*.h
    ${SOURCE_DIR}/packaging/*.cpp)
list(LENGTH files count)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "format: files above are not formatted; run clang-format -i on them")
endif()
message(STATUS "format: ${count} files formatted as .clang-format asks")
