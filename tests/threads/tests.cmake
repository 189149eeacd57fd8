# A Fortran host that makes two runtimes and switches between them (the
# C++ tests of this folder are qv_threads_tests).
include(CheckLanguage)
check_language(Fortran)
if(CMAKE_Fortran_COMPILER)
  enable_language(Fortran)
  add_executable(qv_two_runtimes_f ${CMAKE_CURRENT_LIST_DIR}/two_runtimes.f90)
  target_link_libraries(qv_two_runtimes_f PRIVATE qv)
  add_test(NAME threads.fortran_two_runtimes
           COMMAND qv_two_runtimes_f ${CMAKE_SOURCE_DIR}/examples/programs/adder.qv ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(threads.fortran_two_runtimes PROPERTIES PASS_REGULAR_EXPRESSION "^ *TOTALS = 60 6\n$")
else()
  message(WARNING "No Fortran compiler: the Fortran host of two runtimes is not built")
endif()
