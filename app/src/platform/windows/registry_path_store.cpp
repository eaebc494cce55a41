/*
 * Connects the path store interface to the registry: reads translate the registry's three states
 * into the store's own, and a successful write of the user's Path is followed by a broadcast. The
 * machine's Path is only read here.
 */
#include "platform/windows/registry_path_store.hpp"

#include "platform/windows/registry.hpp"

namespace velmarinx {
namespace {

// The error text is dropped, but Unreadable stays distinct from Missing, so a caller can tell a
// Path it failed to read from one that does not exist.
StoredPath stored(const windows::RegistryText& text) {
    switch (text.state) {
        case windows::RegistryText::State::Present:
            return {StoredPath::State::Present, text.value};
        case windows::RegistryText::State::Unreadable:
            return {StoredPath::State::Unreadable, {}};
        case windows::RegistryText::State::Missing:
            break;
    }
    return {StoredPath::State::Missing, {}};
}

}  // namespace

RegistryPathStore::RegistryPathStore(std::wstring user_key, std::wstring machine_key)
    : user_key_(std::move(user_key)), machine_key_(std::move(machine_key)) {}

StoredPath RegistryPathStore::read_user_path() const {
    return stored(windows::read_registry_text(HKEY_CURRENT_USER, user_key_.c_str(), L"Path"));
}

Result<void> RegistryPathStore::write_user_path(const std::string& entries) {
    // REG_EXPAND_SZ, as Windows itself stores the user's Path: %NAME% references in it keep
    // standing for their variables.
    auto written =
        windows::write_registry_expandable_text(HKEY_CURRENT_USER, user_key_.c_str(), L"Path", entries);
    // A failed write returns before the broadcast, as nothing has changed to announce.
    if (!written) return written;
    broadcast_environment_change();
    return {};
}

StoredPath RegistryPathStore::read_machine_path() const {
    return stored(windows::read_registry_text(HKEY_LOCAL_MACHINE, machine_key_.c_str(), L"Path"));
}

void broadcast_environment_change() {
    DWORD_PTR ignored = 0;
    // The string "Environment" tells receivers which settings changed. The outcome is not checked,
    // so a window that hangs or times out does not turn a completed write into a failure.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, 5000, &ignored);
}

}  // namespace velmarinx
