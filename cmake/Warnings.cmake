# Every target of ours compiles with the same strict warning set; warnings are errors.
add_library(velmarinx_warnings INTERFACE)
target_compile_options(velmarinx_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror
  -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  -Wmisleading-indentation)
# GCC's own checks; clang (the fuzz build) has no such options and would reject them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(velmarinx_warnings INTERFACE -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
endif()
