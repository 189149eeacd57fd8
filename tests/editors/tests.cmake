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
  # qv lsp through a whole session over pipes, and in headless Neovim.
  get_property(has_lsp GLOBAL PROPERTY QV_TOOL_HAS_LSP)
  if(has_lsp)
    add_test(NAME editors.lsp_session COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/lsp_session_test.py
                                              $<TARGET_FILE:qv_tool> ${CMAKE_CURRENT_BINARY_DIR}/lsp-session-test)
  else()
    qv_skipped_test(editors.lsp_session "the tool was built without qv lsp (no nlohmann-json)")
  endif()
else()
  message(STATUS "Python 3 not found: the test of the editor grammars is left out")
endif()

find_program(QV_NEOVIM nvim)
get_property(has_lsp GLOBAL PROPERTY QV_TOOL_HAS_LSP)
if(QV_NEOVIM AND has_lsp)
  add_test(NAME editors.neovim COMMAND ${QV_NEOVIM} --headless --clean -c "luafile ${CMAKE_CURRENT_LIST_DIR}/neovim_diagnostic.lua")
  set_tests_properties(editors.neovim PROPERTIES TIMEOUT 120
                       ENVIRONMENT "QV=$<TARGET_FILE:qv_tool>;QV_TEST_DIR=${CMAKE_CURRENT_BINARY_DIR}/neovim-test")
else()
  qv_skipped_test(editors.neovim "Neovim (Debian: neovim) or the tool's qv lsp is missing")
endif()
