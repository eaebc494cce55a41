#include "framework/page_scripts.hpp"

#include "support/json.hpp"

namespace velmarinx {
namespace {

// The bridge as a function of the channel's secret and of the web view's transport, `post`,
// which sends one call's JSON text and resolves with the parsed answer ({value} or {error}).
// The secret stays in its closure: the page reaches it only through invoke, and nothing here
// puts it anywhere a page script could read it.
constexpr std::string_view kBridgeFunction = R"JS((key, post) => {
  if (window.__VELMARINX_IPC__) return;
  // Taken before any page script runs, so a later replacement never sees the key.
  const stringify = JSON.stringify;
  const callbacks = new Map();
  let nextCallback = 1;
  const textOf = (error) =>
    error && typeof error === "object" && "message" in error ? String(error.message) : String(error);
  const ipc = Object.freeze({
    invoke(cmd, args) {
      let message;
      try {
        message = stringify({ cmd: String(cmd), args: args === undefined ? {} : args, key });
      } catch (error) {
        return Promise.reject(textOf(error));
      }
      return post(message).then(
        (answer) => {
          if (Object.prototype.hasOwnProperty.call(answer, "error")) throw answer.error;
          return answer.value;
        },
        (error) => {
          throw textOf(error);
        },
      );
    },
    registerCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, message) {
      const fn = callbacks.get(id);
      if (fn) fn(message);
    },
  });
  Object.defineProperty(window, "__VELMARINX_IPC__", { value: ipc, writable: false, configurable: false });
})JS";

// WebKit's transport: the script message handler answers each message with its reply text.
constexpr std::string_view kWebKitTransport = R"JS((() => {
  const handler = window.webkit.messageHandlers.velmarinx;
  const postMessage = handler.postMessage.bind(handler);
  const parse = JSON.parse;
  return (message) => postMessage(message).then((reply) => parse(reply));
})())JS";

// WebView2's transport: web messages carry no answer, so each call goes out numbered
// ("NUMBER:CALL") and its answer comes back as a message naming that number; events come the
// same way, to the callback they name. Both are handled here, in the order they arrive.
constexpr std::string_view kWebView2Transport = R"JS((() => {
  const webview = window.chrome.webview;
  const postMessage = webview.postMessage.bind(webview);
  const parse = JSON.parse;
  const pending = new Map();
  let nextCall = 1;
  webview.addEventListener("message", (event) => {
    if (typeof event.data !== "string") return;
    let message;
    try {
      message = parse(event.data);
    } catch {
      return;
    }
    if (typeof message.reply === "number") {
      const settle = pending.get(message.reply);
      if (!settle) return;
      pending.delete(message.reply);
      settle(message);
    } else if (typeof message.callback === "number") {
      const ipc = window.__VELMARINX_IPC__;
      if (ipc) ipc.runCallback(message.callback, message.message);
    }
  });
  return (message) =>
    new Promise((settle) => {
      const number = nextCall++;
      pending.set(number, settle);
      postMessage(number + ":" + message);
    });
})())JS";

std::string json_text(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', true, Json::error_handler_t::replace);
}

// The secret is passed as the function's first argument, a JSON string literal, never spliced
// into the code itself.
std::string bridge_with(std::string_view channel_secret, std::string_view transport) {
    return "(" + std::string(kBridgeFunction) + ")(" + json_text(channel_secret) + ", " +
           std::string(transport) + ");\n";
}

}  // namespace

std::string bridge_script(std::string_view channel_secret) {
    return bridge_with(channel_secret, kWebKitTransport);
}

std::string webview2_page_script(std::string_view channel_secret, std::string_view app_origin) {
    // WebView2 runs a document-created script in every frame of every page: only the top frame of
    // the app origin, the one frame whose web messages the host reads, gets the bridge and the
    // opener's script.
    return "if (window === window.top && window.location.origin === " + json_text(app_origin) +
           " && window.chrome && window.chrome.webview) {\n" +
           bridge_with(channel_secret, kWebView2Transport) + std::string(link_click_script()) + "}\n";
}

std::string_view link_click_script() {
    return R"JS((() => {
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest("a") : null;
    if (!link || typeof link.href !== "string" || link.href === "") return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    event.preventDefault();
    window.__VELMARINX_IPC__.invoke("plugin:opener|open_url", { url: url.href }).catch((error) => {
      console.warn("[opener]", error);
    });
  });
})();
)JS";
}

std::string_view deliver_event_function() {
    return R"JS(const ipc = window.__VELMARINX_IPC__;
if (ipc) ipc.runCallback(id, JSON.parse(message));
return null;)JS";
}

}  // namespace velmarinx
