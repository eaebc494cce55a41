#include "framework/page_scripts.hpp"

namespace velmarinx {

std::string_view bridge_script() {
    return R"JS((() => {
  if (window.__VELMARINX_IPC__) return;
  const handler = window.webkit.messageHandlers.velmarinx;
  const callbacks = new Map();
  let nextCallback = 1;
  const textOf = (error) =>
    error && typeof error === "object" && "message" in error ? String(error.message) : String(error);
  const ipc = Object.freeze({
    invoke(cmd, args) {
      let message;
      try {
        message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(textOf(error));
      }
      return handler.postMessage(message).then(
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
})();
)JS";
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
