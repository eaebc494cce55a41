/*
 * Builds the one context that commands share, starting from the real system and then letting a
 * loaded test profile replace parts of it. The order matters, because some overrides replace whole
 * objects that later ones adjust. The result is handed out as const once complete, and a setting
 * of the wrong form throws before anything is returned.
 */
#include "app/context_builder.hpp"

#include <stdexcept>

#include "app/build_constants.hpp"
#include "app/test_profile.hpp"
#include "platform/executable.hpp"
#include "platform/os_layer.hpp"
#include "support/utf8_path.hpp"

namespace velmarinx {
namespace {

// The test profile's "portableGit" object ("archiveName", "sha256", "releaseMirrorPath") over the
// platform's own release.
PortableGitRelease test_portable_git_release(const Json& settings, PortableGitRelease release) {
    if (!settings.is_object()) throw std::runtime_error("test profile: portableGit must be an object");
    // Each key is optional; an absent one keeps the platform release's value.
    release.archive_name = settings.value("archiveName", release.archive_name);
    release.archive_sha256 = settings.value("sha256", release.archive_sha256);
    // Built from the archive name already overridden above, so "git.zip" alone gives "/git.zip"
    // instead of the platform's path.
    release.release_mirror_path = settings.value("releaseMirrorPath", "/" + release.archive_name);
    return release;
}

}  // namespace

std::shared_ptr<const CommandContext> build_command_context() {
    auto context = std::make_shared<CommandContext>();
    context->app.version = kAppVersion;
    context->app.resources_dir = executable_dir();

    context->os = make_system_os_layer();

    if (auto profile = load_test_profile()) {
        context->limits.scale = profile->time_scale;
        context->limits.floor = std::chrono::milliseconds(profile->limit_floor_ms);
        // Replaces the whole OS layer while carrying its environment over. It must precede the
        // browser override below, which would otherwise be lost with the old layer.
        if (auto file = profile->extra.find("machineEnvironmentFile"); file != profile->extra.end())
            context->os = make_os_layer(context->os.environment, path_from_utf8(file->get<std::string>()));
        if (!profile->opened_urls_file.empty())
            context->os.browser =
                std::make_shared<RecordingBrowser>(path_from_utf8(profile->opened_urls_file));
        // Without a CA file the default client factory stays in place.
        if (!profile->ca_file.empty()) context->http = make_system_http_client_factory(profile->ca_file);
        // Changes just the addresses the profile names; the others keep their compiled-in values.
        apply_endpoint_overrides(context->endpoints, profile->endpoints);
        if (auto digest = profile->extra.find("nodeArchiveSha256"); digest != profile->extra.end())
            context->node_archive_sha256 = digest->get<std::string>();
        // Looked up by key, not through an iterator: GCC 12 at -O3 sees a null dereference in the latter.
        if (profile->extra.contains("portableGit"))
            context->portable_git_release = test_portable_git_release(profile->extra.at("portableGit"),
                                                                      context->os.profile->portable_git());
        if (profile->extra.contains("gatewayPort")) {
            const auto& port = profile->extra.at("gatewayPort");
            // Negative numbers, fractions and text are not unsigned JSON integers, so they become
            // 0 and share the rejection of port 0.
            std::uint64_t number = port.is_number_unsigned() ? port.get<std::uint64_t>() : 0;
            if (number == 0 || number > 65535)
                throw std::runtime_error("test profile: gatewayPort must be a port number");
            // The range check above makes this cast lossless: 65535 fits, and 65536, which would
            // wrap to 0, has already been refused.
            context->gateway_port = static_cast<std::uint16_t>(number);
        }
    }
    return context;
}

}  // namespace velmarinx
