# The third-party code of a cross build (Windows, with mingw-w64). Debian packages none of it for
# mingw except zlib, so the header-only and small libraries come from the build machine's own
# source packages, compiled here with the target's compiler.

# nlohmann's JSON is header-only: its headers get an include folder of their own, since
# -I/usr/include would let the build machine's C library headers hide a missing Windows one.
set(VELMARINX_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${VELMARINX_THIRD_PARTY_INCLUDE})
if(NOT EXISTS ${VELMARINX_THIRD_PARTY_INCLUDE}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${VELMARINX_THIRD_PARTY_INCLUDE}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${VELMARINX_THIRD_PARTY_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# Brotli's decoder (the embedded front end is stored compressed), from the Debian source package
# that scripts/setup unpacks.
set(VELMARINX_BROTLI_SOURCE_DIR "${PROJECT_SOURCE_DIR}/.tools/brotli-source" CACHE PATH
    "Brotli's unpacked sources (scripts/setup puts them here)")
if(NOT EXISTS ${VELMARINX_BROTLI_SOURCE_DIR}/c/dec/decode.c)
  message(FATAL_ERROR "No Brotli sources in ${VELMARINX_BROTLI_SOURCE_DIR}; run scripts/setup")
endif()
file(GLOB velmarinx_brotli_decoder_sources
  ${VELMARINX_BROTLI_SOURCE_DIR}/c/common/*.c ${VELMARINX_BROTLI_SOURCE_DIR}/c/dec/*.c)
add_library(velmarinx_brotli_decoder STATIC ${velmarinx_brotli_decoder_sources})
target_include_directories(velmarinx_brotli_decoder SYSTEM PUBLIC ${VELMARINX_BROTLI_SOURCE_DIR}/c/include)
set_target_properties(velmarinx_brotli_decoder PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE OFF)
