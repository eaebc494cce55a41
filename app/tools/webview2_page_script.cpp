// velmarinx-webview2-page-script SECRET
//
// Test build: prints the script the WebView2 host puts into every document, for the app origin
// and the given channel secret, so a test can run its web-message transport in a JavaScript
// engine: no WebView2 runtime runs on the build machine.
#include <cstdio>
#include <string>

#include "framework/page_policy.hpp"
#include "framework/page_scripts.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmarinx-webview2-page-script SECRET\n");
        return 2;
    }
    const std::string script =
        velmarinx::webview2_page_script(argv[1], velmarinx::kWebView2Origins.app_origin);
    std::fwrite(script.data(), 1, script.size(), stdout);
    return 0;
}
