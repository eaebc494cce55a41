#include "platform/linux/xdg_open_browser.hpp"

#include "platform/linux/child.hpp"

namespace velmarinx {

XdgOpenBrowser::XdgOpenBrowser(std::shared_ptr<const Environment> environment)
    : environment_(std::move(environment)) {}

Result<void> XdgOpenBrowser::open(const std::string& url) const {
    ChildCommand command;
    command.program = "xdg-open";
    command.arguments = {url};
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
