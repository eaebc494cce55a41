#pragma once

#include <string>
#include <string_view>

#include "framework/page_policy.hpp"

namespace velmarinx {

// The name under which the page's bridge posts its calls (window.webkit.messageHandlers.NAME).
inline constexpr std::string_view kBridgeHandlerName = "velmarinx";

// Injected at document start into the top frame of every page of the app origin, before the
// page's own scripts, with the channel's secret (framework/channel_secret.hpp), which it sends
// along with every call.
//
// window.__VELMARINX_IPC__:
//   invoke(cmd, args?)        -> Promise: resolves with the command's JSON value, rejects with
//                                its error text as a plain string
//   registerCallback(fn)      -> number, the callback's number for plugin:event|listen
//   unregisterCallback(id)
//   runCallback(id, message)  what the native side calls with each event message
//                                {event, id (the listener number), payload}
std::string bridge_script(std::string_view channel_secret);

// WebView2's one script for every document: the same bridge, over web messages (see
// framework/webview2_wire.hpp), and the opener's script, both only in the top frame of a page of
// `app_origin`.
std::string webview2_page_script(std::string_view channel_secret, std::string_view app_origin = kAppOrigin);

// The opener's link-click script: a primary-button click, not handled by the page and without
// Meta or Alt, on a link of http, https, mailto or tel that has target "_blank" or is made with
// Ctrl or Shift, goes to plugin:opener|open_url instead of navigating.
std::string_view link_click_script();

// The function body the native side runs to deliver one event message (arguments `id` and
// `message`, the message as JSON text): data travels as arguments, never as script text.
std::string_view deliver_event_function();

}  // namespace velmarinx
