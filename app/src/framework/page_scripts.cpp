#include "framework/page_scripts.hpp"

#include "support/json.hpp"

namespace velmarinx {
namespace {

// The bridge as a function of the channel's secret. The secret stays in its closure: the page
// reaches it only through invoke, and nothing here puts it anywhere a page script could read it.
constexpr std::string_view kBridgeFunction = R"JS((key) => {
  if (window.__VELMARINX_IPC__) return;
  // Taken before any page script runs, so a later replacement of either never sees the key.
  const handler = window.webkit.messageHandlers.velmarinx;
  const post = handler.postMessage.bind(handler);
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
        (reply) => {
          const answer = JSON.parse(reply);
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

}  // namespace

std::string bridge_script(std::string_view channel_secret) {
    // The secret is passed as the function's argument, a JSON string literal, never spliced into
    // the code itself.
    return "(" + std::string(kBridgeFunction) + ")(" +
           Json(std::string(channel_secret)).dump(-1, ' ', true, Json::error_handler_t::replace) + ");\n";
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
