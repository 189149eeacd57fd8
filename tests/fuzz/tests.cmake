# The fuzz harnesses, run outside the fuzzer over their seed corpus and
# over every input that ever found a fault (fuzz/regressions/NAME). Built
# in every build, the sanitizer build included, with any compiler.
set(QV_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
foreach(harness compiler interpreter store)
  if(NOT EXISTS ${QV_FUZZ_DIR}/${harness}_fuzzer.cpp)
    continue()
  endif()
  add_executable(qv_fuzz_replay_${harness}
    ${QV_FUZZ_DIR}/${harness}_fuzzer.cpp ${QV_FUZZ_DIR}/replay_main.cpp)
  target_include_directories(qv_fuzz_replay_${harness} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${QV_FUZZ_DIR})
  target_link_libraries(qv_fuzz_replay_${harness} PRIVATE qv_runtime)
  add_test(NAME fuzz_replay_${harness}
    COMMAND qv_fuzz_replay_${harness} ${QV_FUZZ_DIR}/corpus/${harness} ${QV_FUZZ_DIR}/regressions/${harness})
endforeach()
