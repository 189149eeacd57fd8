# Installing qv: the shared library with its SONAME links, the headers and
# the Fortran module source, a CMake package (find_package(qv CONFIG)
# gives the target qv::qv) and a pkg-config file (qv.pc). The qv tool installs itself from tools/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS qv EXPORT qvTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# qv.f90, the Fortran interface module, as source: a Fortran host compiles
# it with its own compiler, whose module files are its own.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/qv.h ${CMAKE_CURRENT_SOURCE_DIR}/include/qv.hpp
  ${CMAKE_CURRENT_SOURCE_DIR}/include/qv.f90
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(WIN32)
  # The Windows package: qv.dll in bin, its import library libqv.dll.a in
  # lib, and the same import library as libqv.a, which is all a link with
  # -static looks for (qv stays a DLL: -static makes the host's own
  # compiler run-times static). qv.def lists the exports for other tool
  # chains, which make their own import library from it.
  install(FILES $<TARGET_LINKER_FILE:qv> DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME libqv.a)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qv.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
  # libqv-stdcall.a binds every undecorated name to the stdcall thunks, for
  # hosts that call the routines stdcall (docs/host-interface.md).
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/libqv-stdcall.a ${CMAKE_CURRENT_BINARY_DIR}/qv-stdcall.def
    DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
# The user's documentation.
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(qv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/qv)
install(EXPORT qvTargets NAMESPACE qv:: DESTINATION ${qv_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qvConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qvConfig.cmake INSTALL_DESTINATION ${qv_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qvConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qvConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/qvConfigVersion.cmake
  DESTINATION ${qv_cmake_dir})

# qv.pc names the prefix of the install itself, as it is when cmake
# --install runs (--prefix included), so that its libdir is a clean path
# that a host may record as its run-time path.
install(CODE "
  set(qv_pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/qv.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/qv.pc\" @ONLY)
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
