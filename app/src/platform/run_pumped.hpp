#pragma once

#include <functional>
#include <string_view>

#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace velmarinx {

// Receives what one output pipe delivers.
using ChunkSink = std::function<void(OutputStream, std::string_view)>;

// Runs `command` to its end or its limits, handing each chunk of its output to `sink` as it
// comes; the result's outputs are left empty. The rules are the same on every system; each OS
// layer supplies only the wait on the child and its pipes (platform/pumped_child.hpp).
RunResult run_pumped(const ChildCommand& command, const Environment& base, const RunOptions& options,
                     const ChunkSink& sink);

}  // namespace velmarinx
