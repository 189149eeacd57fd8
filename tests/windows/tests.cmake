# The host programs of tests/windows in the Linux build: the same C hosts
# linked to libqv.so, whose end-to-end run is the reference for the Windows
# run.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_BINARY_DIR}/windows)
