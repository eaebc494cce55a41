add_library(velmarinx_sanitizers INTERFACE)
if(VELMARINX_SANITIZE)
  # No recovery: the first report of either sanitizer ends the program, so a test cannot pass
  # over a fault that was only printed.
  # -Og and -g1 after the build type's own -O0 -g: GCC compiles instrumented code no slower at
  # -Og than at -O0 and writes objects half the size; line tables (-g1) are all the reports'
  # file:line needs, and full debug information would make every object and the link slower.
  # The test command pays for this build in every run. (-O1 compiles a third slower still and
  # makes GCC 12 report uninitialised std::optional members that are not.)
  target_compile_options(velmarinx_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all -Og -g1)
  # Position-dependent programs: the instrumented test program carries about two million
  # relocations that a position-independent one applies, page by page, at every start, and
  # the suites start it (and the programs it runs) hundreds of times.
  target_link_options(velmarinx_sanitizers INTERFACE -fsanitize=address,undefined -no-pie)
endif()
