add_library(velmarinx_sanitizers INTERFACE)
if(VELMARINX_SANITIZE)
  target_compile_options(velmarinx_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(velmarinx_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
