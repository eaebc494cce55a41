# The embedding tool of a cross build: compiled with the build machine's own compiler and
# libraries, since it runs during the build. Sets VELMARINX_EMBED_TOOL to the program.
find_program(VELMARINX_HOST_CXX NAMES c++ g++ REQUIRED)
find_program(VELMARINX_HOST_PKG_CONFIG pkg-config REQUIRED)
execute_process(
  COMMAND ${VELMARINX_HOST_PKG_CONFIG} --cflags --libs libbrotlienc glib-2.0
  OUTPUT_VARIABLE velmarinx_host_embed_flags OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE velmarinx_host_pkg_config_result)
if(NOT velmarinx_host_pkg_config_result EQUAL 0)
  message(FATAL_ERROR "The build machine lacks Brotli's encoder or GLib (scripts/setup installs them)")
endif()
separate_arguments(velmarinx_host_embed_flags UNIX_COMMAND "${velmarinx_host_embed_flags}")

set(VELMARINX_EMBED_TOOL ${CMAKE_BINARY_DIR}/host/velmarinx-embed)
add_custom_command(
  OUTPUT ${VELMARINX_EMBED_TOOL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${VELMARINX_HOST_CXX} -std=c++20 -O1 -Wall -Wextra -Werror
          ${PROJECT_SOURCE_DIR}/app/tools/embed_assets.cpp -o ${VELMARINX_EMBED_TOOL} ${velmarinx_host_embed_flags}
  DEPENDS ${PROJECT_SOURCE_DIR}/app/tools/embed_assets.cpp
  COMMENT "Building the embedding tool for the build machine"
  VERBATIM)
