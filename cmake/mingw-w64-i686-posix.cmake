# Cross build for 32-bit Windows with the posix thread model of mingw-w64,
# for the tests, which start threads (see mingw-w64-i686.cmake).
set(QV_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686.cmake)
