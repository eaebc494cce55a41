#pragma once

#include <chrono>
#include <memory>

#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "platform/run_pumped.hpp"

namespace velmarinx {

// What one wait on a child's output pipes came to.
enum class PipeWait {
    Quiet,      // nothing arrived within the tick
    Delivered,  // output arrived and went to the sink
    Failed      // the system's wait itself failed: nothing more can be read
};

// A started child whose outputs are piped to us, as one system waits on it. The rules of a run
// (its limit, the quiet after the child's end, ending the tree) are the portable pump loop's;
// each OS layer supplies only this.
class PumpedChild {
  public:
    virtual ~PumpedChild() = default;

    // Whether the child has ended, without reaping it, so its tree can still be ended.
    virtual bool has_ended() = 0;
    // Ends the child and everything it started. Follow with await_end().
    virtual void end_tree() = 0;
    virtual void await_end() = 0;
    // Blocks until the child ends and reaps it.
    virtual ExitStatus wait() = 0;

    // Whether one of the output pipes is still open.
    virtual bool pipes_open() const = 0;
    // Waits at most `tick` for output, and for the child's end while `watch_child`, and hands
    // what arrived to `sink`. A pipe whose other end is closed is closed here.
    virtual PipeWait wait_for_output(std::chrono::milliseconds tick, bool watch_child,
                                     const ChunkSink& sink) = 0;
};

// Starts `command`, whose outputs are piped and whose input is empty. Throws ProcessError when it
// cannot be started. Dropping the result lets the child go: it is reaped, or left to run on, as
// the system's own child is when dropped.
std::unique_ptr<PumpedChild> start_pumped_child(const ChildCommand& command, const Environment& base);

}  // namespace velmarinx
