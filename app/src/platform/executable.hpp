#pragma once

#include <filesystem>

namespace velmarinx {

// The folder that holds the running program; its resources (shipped archives) lie beside it.
std::filesystem::path executable_dir();

}  // namespace velmarinx
