# Hostile files, failing disks and killed hosts. The test program links the
# whole library's subsystems; the crash test also runs a small host
# process of its own (crash_host), built beside it.
file(GLOB qv_reliability_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/reliability/*_test.cpp)
if(qv_reliability_sources)
  add_executable(qv_reliability_tests ${qv_reliability_sources})
  target_include_directories(qv_reliability_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(qv_reliability_tests PRIVATE qv_runtime GTest::gtest GTest::gtest_main)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/reliability/helpers/crash_host.cpp)
    add_executable(qv_crash_host ${CMAKE_CURRENT_SOURCE_DIR}/reliability/helpers/crash_host.cpp)
    target_include_directories(qv_crash_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(qv_crash_host PRIVATE qv)
    add_dependencies(qv_reliability_tests qv_crash_host)
    target_compile_definitions(qv_reliability_tests PRIVATE
      QV_CRASH_HOST="$<TARGET_FILE:qv_crash_host>")
  endif()
  # A hang is a failure too: no test may wait for ever.
  qv_gtest_suite(qv_reliability_tests reliability PROPERTIES TIMEOUT 120)
endif()
