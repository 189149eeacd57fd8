# The editor grammars in editors/, checked against the language's keywords
# and literal forms by a small script.
if(CMAKE_CROSSCOMPILING)
  qv_skipped_test(editors.grammars "the grammars are the same files on every system; the native build checks them")
  return()
endif()
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME editors.grammars COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_grammars.py
                                         ${CMAKE_SOURCE_DIR})
  # qv fmt on every program of the project and on generated ones.
  add_test(NAME editors.format COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/format_test.py
                                       $<TARGET_FILE:qv_tool> ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/format-test)
else()
  message(STATUS "Python 3 not found: the test of the editor grammars is left out")
endif()
