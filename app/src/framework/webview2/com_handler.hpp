#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <utility>

namespace velmarinx::webview2 {

using Microsoft::WRL::ComPtr;

// One of WebView2's handler interfaces (an event's or a completion's, whose one method is
// Invoke(sender or result, arguments)) carried out by a function. The SDK's interfaces name their
// identifier only as a constant, so it is given here.
template <class Interface, class Method = decltype(&Interface::Invoke)>
class FunctionHandler;

// COM interfaces have no virtual destructor: an object is ended by its own Release, through its
// own most derived type, never deleted through an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Interface, class First, class Second>
class FunctionHandler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(First, Second)> final
    : public Interface {
  public:
    using Body = std::function<HRESULT(First, Second)>;

    FunctionHandler(const IID& iid, Body body) : iid_(iid), body_(std::move(body)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, iid_)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        // A COM object ends itself when its last reference goes.
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) override { return body_(first, second); }

  private:
    const IID& iid_;
    Body body_;
    std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

// A handler for `Interface` whose Invoke runs `body`; the web view takes its own references.
template <class Interface, class Body>
ComPtr<Interface> make_handler(const IID& iid, Body body) {
    ComPtr<Interface> handler;
    // COM reference counting owns it from here: it starts with the one reference handed over.
    handler.Attach(
        new FunctionHandler<Interface>(iid, typename FunctionHandler<Interface>::Body(std::move(body))));
    return handler;
}

}  // namespace velmarinx::webview2
