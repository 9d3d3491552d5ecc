# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads: std::thread and
# std::mutex need them). Used for Qt and for Odoline; CMAKE_PREFIX_PATH names the Qt for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ODOLINE_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ODOLINE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ODOLINE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ODOLINE_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${ODOLINE_MINGW_TRIPLET}-gcc-ar-posix)
set(CMAKE_RANLIB ${ODOLINE_MINGW_TRIPLET}-gcc-ranlib-posix)

# ODOLINE_WINDOWS_PREFIXES: further Windows prefixes (Qt, GoogleTest) searched like the
# MinGW root; it reaches the compiler checks' own projects too.
set(CMAKE_FIND_ROOT_PATH /usr/${ODOLINE_MINGW_TRIPLET} ${ODOLINE_WINDOWS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ODOLINE_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
