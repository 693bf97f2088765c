# Shared part of the mingw-w64 toolchain files; QUELM_MINGW_TRIPLE names the target.
#
# The -posix compiler variant, not -win32: gcc 12's win32 thread model leaves out std::thread,
# std::mutex, std::condition_variable and std::call_once, and the core is plain C++20 that may use
# them. The winpthreads library behind the posix variant is linked in statically like everything
# else, so the programs still need no DLL beyond the system's. GoogleTest builds with both variants
# (it uses Win32 primitives for its own locking on mingw), so it does not decide the choice.
set(CMAKE_C_COMPILER ${QUELM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing to ship beside the executables: the C and C++ runtimes and winpthreads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release programs are what ships: stripped at link, so that the debug sections of the static runtime
# libraries stay out of them too (compiling without -g alone leaves those in).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
