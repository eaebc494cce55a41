# The WebView2 SDK for the Windows web view: the NuGet package Microsoft.Web.WebView2, at the
# version cmake/webview2-sdk/webview2-sdk.csproj pins, which scripts/setup fetches into the NuGet
# folder named below. The build takes its header and its x64 loader, WebView2Loader.dll, which
# the program loads at run time from its own folder (the package's static loader library is in
# MSVC's format).
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/webview2-sdk/webview2-sdk.csproj velmarinx_webview2_line
     REGEX "Include=\"Microsoft\\.Web\\.WebView2\"")
if(NOT velmarinx_webview2_line MATCHES "Version=\"\\[([0-9.]+)\\]\"")
  message(FATAL_ERROR "No pinned WebView2 SDK version in cmake/webview2-sdk/webview2-sdk.csproj")
endif()
set(VELMARINX_WEBVIEW2_VERSION ${CMAKE_MATCH_1})
set(VELMARINX_NUGET_PACKAGES "${PROJECT_SOURCE_DIR}/.tools/nuget" CACHE PATH
    "The NuGet packages folder scripts/setup restores the WebView2 SDK into")
set(VELMARINX_WEBVIEW2_SDK_DIR
    ${VELMARINX_NUGET_PACKAGES}/microsoft.web.webview2/${VELMARINX_WEBVIEW2_VERSION}/build/native)
if(NOT EXISTS ${VELMARINX_WEBVIEW2_SDK_DIR}/include/WebView2.h)
  message(FATAL_ERROR "No WebView2 SDK ${VELMARINX_WEBVIEW2_VERSION} in ${VELMARINX_NUGET_PACKAGES}; "
                      "run scripts/setup (it needs dotnet)")
endif()
set(VELMARINX_WEBVIEW2_LOADER ${VELMARINX_WEBVIEW2_SDK_DIR}/x64/WebView2Loader.dll)

add_library(velmarinx_webview2_sdk INTERFACE)
# Our own forwarding header first, then the SDK's; both as system headers, whose warnings are
# not ours to mend.
target_include_directories(velmarinx_webview2_sdk SYSTEM INTERFACE
  ${PROJECT_SOURCE_DIR}/cmake/webview2-sdk/include ${VELMARINX_WEBVIEW2_SDK_DIR}/include)
# What the host calls besides the loader: windows, COM, the known folders and memory streams.
target_link_libraries(velmarinx_webview2_sdk INTERFACE user32 ole32 shell32 shlwapi)
