#pragma once

namespace velmarinx {

// The program's start-up: builds the application context on a thread of its own, then the
// window, and gives the main thread to the GTK loop. Does not return: the process ends when the
// window closes, or with exit code 101 and one line on standard error when start-up fails.
[[noreturn]] void run();

}  // namespace velmarinx
