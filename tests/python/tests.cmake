# The Python package (python/) against the library just built: its pytest
# tests, when a python3 with pytest is found. QV_PYTHON names the
# interpreter; by default the first python3 on the path that has pytest,
# else the system's /usr/bin/python3 (Debian's python3-pytest).
if(CMAKE_CROSSCOMPILING)
  qv_skipped_test(python.package "the Python package's tests run on the build machine's Python, which cannot load a cross-built library")
  return()
endif()
if(NOT QV_PYTHON)
  find_program(qv_python_on_path NAMES python3)
  foreach(candidate ${qv_python_on_path} /usr/bin/python3)
    if(EXISTS ${candidate})
      execute_process(COMMAND ${candidate} -c "import pytest" RESULT_VARIABLE no_pytest
                      OUTPUT_QUIET ERROR_QUIET)
      if(no_pytest EQUAL 0)
        set(QV_PYTHON ${candidate} CACHE FILEPATH "python3 with pytest for the Python package's tests")
        break()
      endif()
    endif()
  endforeach()
endif()

if(QV_PYTHON)
  set(python_environment
    QV_LIBRARY=$<TARGET_FILE:qv> QV_REQUIRE_LIBRARY=1 PYTHONPATH=${PROJECT_SOURCE_DIR}/python PYTHONDONTWRITEBYTECODE=1)
  if(QV_SANITIZE)
    # The interpreter is not built with the sanitizers: their run-times are
    # loaded first, and the interpreter's own allocations that live to its
    # end are no leaks of the library's.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND python_environment "LD_PRELOAD=${asan}:${ubsan}"
         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  endif()
  add_test(NAME python.package
           COMMAND ${QV_PYTHON} -m pytest -q -p no:cacheprovider --basetemp=${CMAKE_CURRENT_BINARY_DIR}/python-tmp
                   ${PROJECT_SOURCE_DIR}/python/tests)
  set_tests_properties(python.package PROPERTIES ENVIRONMENT "${python_environment}")
  # Its type hints hold under mypy --strict (Debian: python3-mypy).
  execute_process(COMMAND ${QV_PYTHON} -m mypy --version RESULT_VARIABLE no_mypy OUTPUT_QUIET ERROR_QUIET)
  if(no_mypy EQUAL 0)
    add_test(NAME python.types
             COMMAND ${QV_PYTHON} -m mypy --strict --no-incremental --cache-dir=/dev/null ${PROJECT_SOURCE_DIR}/python/qv)
  else()
    qv_skipped_test(python.types "no mypy for ${QV_PYTHON} (Debian: python3-mypy): the package's type hints are not checked")
  endif()
else()
  message(WARNING "No python3 with pytest (Debian: python3-pytest): the Python package is not tested")
endif()
