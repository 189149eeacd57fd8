# Tests of the qv tool, run as a user runs it, and of what is built on the
# C interface outside the library: the example hosts and the installed
# package.
add_subdirectory(${CMAKE_SOURCE_DIR}/examples ${CMAKE_BINARY_DIR}/examples)

if(WIN32)
  qv_skipped_test(tool.installed_package "the Linux package layout; .ci/windows builds hosts against the Windows package")
else()
  # The installed package, used from outside the tree.
  add_test(NAME tool.installed_package
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/install-test
                   -DCONSUMER_DIR=${CMAKE_CURRENT_LIST_DIR}/consumer -DCXX=${CMAKE_CXX_COMPILER}
                   -DSANITIZE=${QV_SANITIZE}
                   -P ${CMAKE_CURRENT_LIST_DIR}/install_consumer.cmake)
endif()

# qv_tool_tests: the tool as a subprocess, and the C++ wrapper.
file(GLOB qv_tool_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(qv_tool_tests ${qv_tool_test_sources})
target_link_libraries(qv_tool_tests PRIVATE qv GTest::gtest GTest::gtest_main)
target_include_directories(qv_tool_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(qv_tool_tests qv_tool)
target_compile_definitions(qv_tool_tests PRIVATE QV_TOOL_PATH="$<TARGET_FILE:qv_tool>"
                                                 QV_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples"
                                                 QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
if(NOT WIN32)
  # A file system without locks, for the tool's tests (LD_PRELOAD).
  add_library(qv_no_locks SHARED ${CMAKE_CURRENT_LIST_DIR}/support/no_locks.c)
  add_dependencies(qv_tool_tests qv_no_locks)
  target_compile_definitions(qv_tool_tests PRIVATE QV_NO_LOCKS_LIBRARY="$<TARGET_FILE:qv_no_locks>")
endif()
# The sessions at a pseudo-terminal expect the line editor's echo: the
# tool edits lines through libedit when the build found it.
if(QV_LIBEDIT_INCLUDE_DIR AND QV_LIBEDIT_LIBRARY)
  target_compile_definitions(qv_tool_tests PRIVATE QV_TOOL_LINE_EDITING)
endif()
qv_gtest_suite(qv_tool_tests tool)

# qv.hpp compiles as C++17 and as C++20, warnings as errors, and its
# numbers cross exactly under both.
foreach(standard 17 20)
  add_executable(qv_wrapper_cxx${standard} ${CMAKE_CURRENT_LIST_DIR}/standards/wrapper_numbers.cpp)
  set_target_properties(qv_wrapper_cxx${standard} PROPERTIES CXX_STANDARD ${standard} CXX_EXTENSIONS OFF)
  target_compile_options(qv_wrapper_cxx${standard} PRIVATE -pedantic)
  target_link_libraries(qv_wrapper_cxx${standard} PRIVATE qv)
  add_test(NAME tool.wrapper_cxx${standard} COMMAND qv_wrapper_cxx${standard} ${CMAKE_CURRENT_BINARY_DIR})
endforeach()

# What qv.hpp refuses at compile time (a char given to set()): each trap of
# standards/wrapper_traps.cpp fails to compile with the wrapper's message,
# and the file compiles without one.
set(qv_trap_compile ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only -I${CMAKE_SOURCE_DIR}/include
    ${CMAKE_CURRENT_LIST_DIR}/standards/wrapper_traps.cpp)
add_test(NAME tool.wrapper_traps_none COMMAND ${qv_trap_compile})
foreach(trap 1 2 3 4)
  add_test(NAME tool.wrapper_trap${trap} COMMAND ${qv_trap_compile} -DQV_TRAP=${trap})
  set_tests_properties(tool.wrapper_trap${trap} PROPERTIES
    PASS_REGULAR_EXPRESSION "a char is a character, not a number")
endforeach()

# The shell completion, checked by bash.
find_program(QV_BASH bash)
if(QV_BASH AND NOT WIN32)
  add_test(NAME tool.bash_completion
           COMMAND ${QV_BASH} ${CMAKE_CURRENT_LIST_DIR}/completion_check.bash
                   ${PROJECT_SOURCE_DIR}/tools/completion/qv.bash)
else()
  qv_skipped_test(tool.bash_completion "bash, which checks the completion script, is not there")
endif()

# The manual page is well-formed for man's formatter.
find_program(QV_GROFF groff)
if(QV_GROFF AND NOT WIN32)
  add_test(NAME tool.manual_page COMMAND ${QV_GROFF} -man -ww -z ${PROJECT_SOURCE_DIR}/tools/man/qv.1)
  set_tests_properties(tool.manual_page PROPERTIES FAIL_REGULAR_EXPRESSION "warning|error")
else()
  qv_skipped_test(tool.manual_page "groff, which checks the manual page, is not there")
endif()
