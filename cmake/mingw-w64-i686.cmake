# Cross build for 32-bit Windows with the mingw-w64 compilers (Debian:
# g++-mingw-w64-i686). The win32 thread model is preferred for qv.dll: the
# library starts no threads, and it needs no extra thread library then. The
# tests start threads (std::thread), which needs the posix thread model:
# cmake/mingw-w64-i686-posix.cmake sets QV_MINGW_THREADS to posix first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QV_MINGW_TRIPLE i686-w64-mingw32)
if(NOT QV_MINGW_THREADS)
  set(QV_MINGW_THREADS win32)
endif()
find_program(CMAKE_C_COMPILER NAMES ${QV_MINGW_TRIPLE}-gcc-${QV_MINGW_THREADS} ${QV_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QV_MINGW_TRIPLE}-g++-${QV_MINGW_THREADS} ${QV_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_Fortran_COMPILER NAMES ${QV_MINGW_TRIPLE}-gfortran-${QV_MINGW_THREADS} ${QV_MINGW_TRIPLE}-gfortran)
find_program(CMAKE_RC_COMPILER NAMES ${QV_MINGW_TRIPLE}-windres)

# Headers and libraries come from the cross sysroot only; programs (the
# build's own tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs built here run under Wine when it is installed.
find_program(QV_WINE NAMES wine)
if(QV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QV_WINE})
endif()
