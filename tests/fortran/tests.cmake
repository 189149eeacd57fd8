# The Fortran interface module (include/qv.f90): a Fortran host of the
# extension routines through it, calls it refuses at compile time, and its
# agreement with qv.h.
add_test(NAME fortran.module_matches_header
         COMMAND ${CMAKE_COMMAND} -DHEADER=${PROJECT_SOURCE_DIR}/include/qv.h
                 -DMODULE=${PROJECT_SOURCE_DIR}/include/qv.f90
                 -P ${CMAKE_CURRENT_LIST_DIR}/check_module_matches_header.cmake)

if(TARGET qv_fortran)
  add_executable(qv_fortran_host_values_test ${CMAKE_CURRENT_LIST_DIR}/host_values_test.f90)
  target_link_libraries(qv_fortran_host_values_test PRIVATE qv_fortran)
  # The test compares reals for equality on purpose: doubles must cross exactly.
  if(CMAKE_Fortran_COMPILER_ID STREQUAL "GNU")
    target_compile_options(qv_fortran_host_values_test PRIVATE -Wno-compare-reals)
  endif()
  set(fortran_work ${CMAKE_CURRENT_BINARY_DIR}/fortran-work)
  file(MAKE_DIRECTORY ${fortran_work})
  add_test(NAME fortran.host_values COMMAND qv_fortran_host_values_test ${fortran_work})
  # A program stopped with STOP 1 exits 1; its output names each failure.
  set_tests_properties(fortran.host_values PROPERTIES FAIL_REGULAR_EXPRESSION "failed:")

  add_test(NAME fortran.rejected_calls
           COMMAND ${CMAKE_COMMAND} -DFC=${CMAKE_Fortran_COMPILER} -DMODULE_DIR=${QV_FORTRAN_MODULE_DIR}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/fortran-rejected
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_rejected_calls.cmake)
endif()
