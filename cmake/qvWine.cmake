# Running the tests of the Windows cross build under Wine, headless, in a
# prefix of the build. The prefix is made once before the tests, with a
# wine server that stays up until the last test is done, so no test creates
# the prefix or starts a server of its own (a server started by a test would
# hold the test's output open, and ctest would wait for it to quit). Its
# output goes to wine-prefix.log. The prefix (some 600 MB) is removed when
# the server stops after the last test, so no run leaves it in the tree.
#
# qv_run_under_wine() gives every test of the calling directory the Wine
# fixture and environment; the fixture's two tests are made by the first
# call. Outside a Windows build with Wine it does nothing.

function(qv_run_under_wine)
  if(NOT (WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR))
    return()
  endif()
  set(environment WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
  get_property(tests DIRECTORY PROPERTY TESTS)
  get_property(made GLOBAL PROPERTY QV_WINE_FIXTURE)
  if(NOT made)
    set_property(GLOBAL PROPERTY QV_WINE_FIXTURE TRUE)
    find_program(QV_WINESERVER NAMES wineserver REQUIRED)
    add_test(NAME windows_wine_start COMMAND sh -c
      "exec >\"$0.log\" 2>&1 </dev/null; mkdir -p \"$0\" && \"$1\" -p && \"$2\" wineboot.exe --init"
      ${CMAKE_BINARY_DIR}/wine-prefix ${QV_WINESERVER} ${CMAKE_CROSSCOMPILING_EMULATOR})
    # Stops the server (none running is no failure: nothing is left over)
    # and removes the prefix.
    add_test(NAME windows_wine_stop COMMAND sh -c "\"$0\" -k; \"$0\" -w; rm -rf \"$1\"; exit 0"
             ${QV_WINESERVER} ${CMAKE_BINARY_DIR}/wine-prefix)
    set_tests_properties(windows_wine_start PROPERTIES FIXTURES_SETUP wine)
    set_tests_properties(windows_wine_stop PROPERTIES FIXTURES_CLEANUP wine)
    set_tests_properties(windows_wine_start windows_wine_stop PROPERTIES
      ENVIRONMENT "${environment}" ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endif()
  foreach(test ${tests})
    get_test_property(${test} ENVIRONMENT own)
    if(NOT own)
      set(own)
    endif()
    list(APPEND own ${environment})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine
      ENVIRONMENT "${own}" ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endforeach()
endfunction()

# Adds a test that ctest reports as skipped, printing why: a test that
# cannot exist on this system is listed, not silently dropped.
function(qv_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"skipped: $0\"; exit 77" "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
