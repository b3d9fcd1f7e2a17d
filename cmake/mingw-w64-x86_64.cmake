# Cross-building for 64-bit Windows with Debian's mingw-w64 toolchain. The posix thread
# model is the one whose C++ runtime has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTILE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTILE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTILE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTILE_MINGW_TRIPLE}-windres)
find_program(CMAKE_AR ${VANTILE_MINGW_TRIPLE}-gcc-ar-posix REQUIRED)
find_program(CMAKE_RANLIB ${VANTILE_MINGW_TRIPLE}-gcc-ranlib-posix REQUIRED)

# Headers and libraries only from the Windows sysroot (and the Qt prefix that qt-cmake
# adds); programs such as moc and rcc are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTILE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
