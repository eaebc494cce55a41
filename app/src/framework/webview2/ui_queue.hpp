#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace velmarinx::webview2 {

// The one road from worker threads to the window's thread: command replies and events are posted
// here from any thread and run on the window's thread, from its message loop, in the order they
// were posted.
class UiQueue {
  public:
    // The window message that asks the window to run what has been posted.
    static constexpr UINT kRunMessage = WM_APP + 1;

    // The window whose thread runs the tasks; set once, before anything is posted.
    void attach(HWND window) { window_ = window; }
    void post(std::function<void()> task);
    // Runs what has been posted; the window calls it on kRunMessage.
    void run_posted();

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
    HWND window_ = nullptr;
};

}  // namespace velmarinx::webview2
