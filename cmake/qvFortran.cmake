# The Fortran interface module (include/qv.f90) for the Fortran hosts that
# are built here: the example host and the module's tests. Included from
# the tests' directory, the highest one that compiles Fortran. Without a
# Fortran compiler (CI always has one) there is no target qv_fortran.
include(CheckLanguage)
check_language(Fortran)
if(CMAKE_Fortran_COMPILER)
  enable_language(Fortran)
  # The module's .mod file, and the library a host links with it.
  set(QV_FORTRAN_MODULE_DIR ${CMAKE_BINARY_DIR}/fortran-modules)
  add_library(qv_fortran STATIC ${PROJECT_SOURCE_DIR}/include/qv.f90)
  set_target_properties(qv_fortran PROPERTIES Fortran_MODULE_DIRECTORY ${QV_FORTRAN_MODULE_DIR})
  target_include_directories(qv_fortran INTERFACE ${QV_FORTRAN_MODULE_DIR})
  target_link_libraries(qv_fortran PUBLIC qv)
else()
  message(WARNING "No Fortran compiler: the Fortran hosts and their tests are not built")
endif()
