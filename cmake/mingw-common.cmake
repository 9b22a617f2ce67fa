# Shared by both Windows toolchains. The posix thread model is needed by
# GoogleTest (std::mutex); the programs themselves use no C runtime at all.
set(CMAKE_FIND_ROOT_PATH /usr/${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# CMake would otherwise link every program against a list of system
# libraries; each program names the few it imports from.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "")
# The programs' byte logic is compiled to LTO objects. Plain ar can archive
# them only where it happens to find the LTO plugin; the toolchain's own
# wrappers always pass it.
find_program(CMAKE_AR ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-gcc-ar-posix REQUIRED)
find_program(CMAKE_RANLIB ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-gcc-ranlib-posix REQUIRED)
