# Tests of the qv tool, run as a user runs it, and of what is built on the
# C interface outside the library: the example hosts and the installed
# package.
add_subdirectory(${CMAKE_SOURCE_DIR}/examples ${CMAKE_BINARY_DIR}/examples)
