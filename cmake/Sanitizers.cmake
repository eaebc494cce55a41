add_library(velmarinx_sanitizers INTERFACE)
if(VELMARINX_SANITIZE)
  # No recovery: the first report of either sanitizer ends the program, so a test cannot pass
  # over a fault that was only printed.
  target_compile_options(velmarinx_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(velmarinx_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
