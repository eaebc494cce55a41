#include "platform/linux/xdg_open_browser.hpp"

#include <system_error>
#include <thread>

#include "platform/linux/child.hpp"
#include "platform/linux/hand_off_page.hpp"

namespace velmarinx {

XdgOpenBrowser::XdgOpenBrowser(std::shared_ptr<const Environment> environment,
                               std::shared_ptr<const KnownFolders> folders,
                               std::chrono::milliseconds page_lifetime)
    : environment_(std::move(environment)), folders_(std::move(folders)), page_lifetime_(page_lifetime) {}

Result<void> XdgOpenBrowser::open(const std::string& url) const {
    if (!needs_hand_off_page(url)) return run_xdg_open(url);
    auto folder = folders_->private_temp_dir();
    if (!folder) return Failure{folder.error()};
    remove_hand_off_pages_older_than(folder.value(), page_lifetime_);
    auto page = write_hand_off_page(folder.value(), url);
    if (!page) return Failure{page.error()};
    if (auto opened = run_xdg_open(file_url(page.value())); !opened) {
        std::error_code ignored;
        std::filesystem::remove(page.value(), ignored);
        return opened;
    }
    // Nothing tells when the browser has read it: it goes once the browser has had ample time.
    // A program ending before then leaves it to the next opening's clean-up.
    try {
        std::thread([page = page.value(), lifetime = page_lifetime_] {
            std::this_thread::sleep_for(lifetime);
            std::error_code ignored;
            std::filesystem::remove(page, ignored);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the next opening's clean-up removes it.
    }
    return {};
}

Result<void> XdgOpenBrowser::run_xdg_open(const std::string& argument) const {
    ChildCommand command;
    command.program = "xdg-open";
    command.arguments = {argument};
    command.stdout_setting = StreamSetting::Null;
    command.stderr_setting = StreamSetting::Null;
    try {
        // Dropped at once: the child runs on and is reaped in the background.
        start_child(command, *environment_);
    } catch (const ProcessError& error) {
        return Failure{std::string(error.what())};
    }
    return {};
}

}  // namespace velmarinx
