// Where the page may try to go: any address, as a navigation or as a new window.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/navigation.hpp"
#include "framework/page_policy.hpp"
#include "framework/permission_grant.hpp"
#include "fuzz_check.hpp"

namespace {

bool starts_with_any(std::string_view url, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view prefix : prefixes)
        if (url.starts_with(prefix)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const velmarinx::PermissionGrant grant = velmarinx::default_permission_grant();
    std::string_view url(reinterpret_cast<const char*>(data), size);

    std::string origin = velmarinx::url_origin(url);
    FUZZ_CHECK(origin.empty() || origin.find("://") != std::string::npos);

    for (bool new_window : {false, true}) {
        auto verdict = velmarinx::navigation_verdict(grant, url, new_window);
        switch (verdict) {
            case velmarinx::NavigationVerdict::Load:
                // The window only ever loads its own origin, and never in a second window.
                FUZZ_CHECK(!new_window);
                FUZZ_CHECK(origin == velmarinx::kAppOrigin);
                break;
            case velmarinx::NavigationVerdict::OpenExternally:
                // The system's handler gets web, mail and phone addresses only.
                FUZZ_CHECK(starts_with_any(url, {"http://", "https://", "mailto:", "tel:"}));
                FUZZ_CHECK(origin != velmarinx::kAppOrigin);
                break;
            case velmarinx::NavigationVerdict::Drop:
                break;
        }
    }
    return 0;
}
