# Tests of the C interface beyond the GoogleTest program of this folder.

# A C host compiled as C and linked against libqv.so only.
add_executable(qv_store_header_c_test ${CMAKE_CURRENT_LIST_DIR}/store_header_c_test.c)
target_link_libraries(qv_store_header_c_test PRIVATE qv)
target_include_directories(qv_store_header_c_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_test(NAME exports.store_header_c COMMAND qv_store_header_c_test)

# The library's dynamic symbol table is exactly the list of routines.
if(WIN32)
  # qv.dll: each routine of qv.h under its plain, underscore and upper-case
  # names.
  add_test(NAME exports.symbol_table
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DDLL=$<TARGET_FILE:qv>
                   -DHEADER=${PROJECT_SOURCE_DIR}/include/qv.h
                   -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/expected_exports.txt
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
else()
  add_test(NAME exports.symbol_table
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:qv>
                   -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/expected_exports.txt
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
endif()

# The extension routines for doubles, complex values, listing and status
# texts, from a C host: the status and value of every path.
add_executable(qv_host_values_c_test ${CMAKE_CURRENT_LIST_DIR}/host_values_c_test.c)
target_link_libraries(qv_host_values_c_test PRIVATE qv)
target_include_directories(qv_host_values_c_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_test(NAME exports.host_values_c COMMAND qv_host_values_c_test)
