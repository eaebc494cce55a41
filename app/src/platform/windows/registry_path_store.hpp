#pragma once

#include <windows.h>

#include <string>

#include "platform/path_store.hpp"

namespace velmarinx {

// The user's Path is the value "Path" of HKCU\Environment, the machine's that of the Session
// Manager's Environment key, both read as stored (no expansion) through the registry API. After
// the user's Path is written, running programs are told through the settings-change broadcast,
// so a new console started from the shell sees it. Tests name keys of their own.
class RegistryPathStore final : public PathStore {
  public:
    RegistryPathStore(
        std::wstring user_key = L"Environment",
        std::wstring machine_key = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");

    StoredPath read_user_path() const override;
    Result<void> write_user_path(const std::string& entries) override;
    StoredPath read_machine_path() const override;

  private:
    std::wstring user_key_;
    std::wstring machine_key_;
};

// Tells the running programs that the environment settings changed, waiting at most 5 s for each
// one that does not answer.
void broadcast_environment_change();

}  // namespace velmarinx
