# Cross-compiles the program for 64-bit Windows with Debian's mingw-w64 (the -posix variants,
# whose std::thread and std::mutex work), and runs what it builds through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMARINX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMARINX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMARINX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMARINX_MINGW_PREFIX}-windres)

# Libraries and headers of the target come from the mingw-w64 tree only; the build machine's
# programs (npm, the host compiler) are still found on its PATH.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMARINX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static runtime: the programs need no mingw DLL beside them, on Windows or under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs and GoogleTest's discovery run through Wine, quietly.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
