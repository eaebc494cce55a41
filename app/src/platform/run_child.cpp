/*
 * Turns the output chunks of a pumped run into either two kept strings or lines handed on as they
 * complete. Both functions give run_pumped a sink that sorts chunks by stream, and complete their
 * results once it returns.
 */
#include "platform/output_lines.hpp"
#include "platform/run_pumped.hpp"
#include "platform/system_process_runner.hpp"

namespace velmarinx {

RunResult run_and_capture(const ChildCommand& command, const Environment& base, const RunOptions& options) {
    std::string out, err;
    RunResult result = run_pumped(command, base, options, [&](OutputStream stream, std::string_view chunk) {
        keep(stream == OutputStream::Out ? out : err, chunk, options.kept_output_bytes);
    });
    result.out = std::move(out);
    result.err = std::move(err);
    return result;
}

RunResult run_streaming(const ChildCommand& command, const Environment& base, const LineHandler& on_line,
                        const RunOptions& options) {
    // Each stream has its own splitter, so half a line of one is not joined to a chunk of the
    // other.
    LineSplitter out(OutputStream::Out, on_line), err(OutputStream::Err, on_line);
    RunResult result = run_pumped(command, base, options, [&](OutputStream stream, std::string_view chunk) {
        (stream == OutputStream::Out ? out : err).feed(chunk);
    });
    out.finish();
    err.finish();
    return result;
}

}  // namespace velmarinx
