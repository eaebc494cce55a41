#include "framework/webview2/host_window.hpp"

#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <utility>

#include "framework/asset_serving.hpp"
#include "framework/bridge_message.hpp"
#include "framework/navigation.hpp"
#include "framework/page_policy.hpp"
#include "framework/page_scripts.hpp"
#include "framework/queued_window_events.hpp"
#include "framework/webview2_wire.hpp"
#include "platform/windows/wide_text.hpp"

namespace velmarinx::webview2 {
namespace {

using windows::utf8_from_wide;
using windows::wide_from_utf8;

constexpr const wchar_t* kWindowClass = L"VelmarinXWindow";
// The program file's icon group (its resources), which is also the window's icon.
constexpr WORD kAppIconId = 32512;

// A text the web view hands out: UTF-16 in memory that the receiver frees.
class CoText {
  public:
    CoText() = default;
    CoText(const CoText&) = delete;
    CoText& operator=(const CoText&) = delete;
    ~CoText() { CoTaskMemFree(text_); }
    LPWSTR* out() { return &text_; }
    std::wstring_view view() const {
        return text_ == nullptr ? std::wstring_view() : std::wstring_view(text_);
    }
    std::string utf8() const { return utf8_from_wide(view()); }

  private:
    LPWSTR text_ = nullptr;
};

// Answers one page call on the window's thread. Worker threads hold it and post the answer
// through the window's queue; the web view is only touched on the window's thread.
class PageReply final : public ReplyChannel {
  public:
    PageReply(std::shared_ptr<UiQueue> queue, HostWindow& window, std::uint64_t number)
        : queue_(std::move(queue)), window_(window), number_(number) {}
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;
    ~PageReply() override { answer(error_envelope("Internal error: the command ended without an answer")); }

    void succeed(std::string json_text) override { answer(value_envelope(json_text)); }
    void fail(std::string error_text) override { answer(error_envelope(error_text)); }

  private:
    void answer(const std::string& envelope) {
        if (answered_.exchange(true)) return;
        queue_->post([&window = window_, message = reply_message(number_, envelope)] {
            window.post_to_page(message);
        });
    }

    std::shared_ptr<UiQueue> queue_;
    HostWindow& window_;
    std::uint64_t number_;
    std::atomic<bool> answered_{false};
};

// Where the web view keeps its storage (the interface remembers its language there): the user's
// local application data, in a folder named by the application's identifier. Empty, which leaves
// the choice to the web view, when the system names no such folder.
std::wstring data_folder(const std::string& identifier) {
    PWSTR base = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base)))
        folder = std::wstring(base) + L"\\" + wide_from_utf8(identifier) + L"\\EBWebView";
    CoTaskMemFree(base);
    return folder;
}

std::string environment_failure(HRESULT result) {
    // The loader's answer when no runtime is installed.
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return "the WebView2 runtime is not installed: " + hresult_text(result);
    return "cannot create the WebView2 environment: " + hresult_text(result);
}

}  // namespace

HostWindow::HostWindow(AppContext context, std::unique_ptr<CommandHandler> handler)
    : WindowCore(std::move(context), std::move(handler)) {
    events_ = std::make_shared<QueuedWindowEvents<UiQueue, WindowCore>>(queue_, *this);
#ifdef VELMARINX_TESTING
    dev_tools_ = true;
#endif
}

std::optional<std::string> HostWindow::start(CreateEnvironment create_environment) {
    // The runtime first: without it there is nothing to show, and its absence is the likeliest
    // reason a start fails.
    const std::wstring folder = data_folder(context_.config.identifier);
    auto done = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [this](HRESULT result, ICoreWebView2Environment* environment) {
            return on_environment(result, environment);
        });
    const HRESULT created =
        create_environment(nullptr, folder.empty() ? nullptr : folder.c_str(), nullptr, done.Get());
    if (FAILED(created)) return environment_failure(created);
    return std::nullopt;
}

std::optional<std::string> HostWindow::create_window() {
    const WindowSettings& settings = context_.config.main_window();
    HINSTANCE instance = GetModuleHandleW(nullptr);

    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &HostWindow::window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hIcon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kAppIconId), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    window_class.hIconSm =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kAppIconId), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    // The page's own colour from the window's first frame, before the web view is there: the
    // brush lives as long as the class, which is as long as the process.
    window_class.hbrBackground =
        settings.background ? CreateSolidBrush(RGB(settings.background->red, settings.background->green,
                                                   settings.background->blue))
                            : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kWindowClass;
    if (RegisterClassExW(&window_class) == 0)
        return "cannot register the window class: " + windows::last_error_text();

    DWORD style = WS_OVERLAPPEDWINDOW;
    if (!settings.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    // The settings give the inner size; the frame comes on top. The system places the window,
    // which stays hidden until the web view is in it.
    RECT frame{0, 0, settings.width, settings.height};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    window_ = CreateWindowExW(0, kWindowClass, wide_from_utf8(settings.title).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                              nullptr, instance, this);
    if (window_ == nullptr) return "cannot create the window: " + windows::last_error_text();
    queue_->attach(window_);
    return std::nullopt;
}

void HostWindow::fail_startup(std::string reason) {
    // The window was never shown; the loop ends and start-up reports the reason.
    startup_failure_ = std::move(reason);
    PostQuitMessage(0);
}

HRESULT HostWindow::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
        fail_startup(environment_failure(FAILED(result) ? result : E_POINTER));
        return S_OK;
    }
    environment_ = environment;
    if (auto failure = create_window()) {
        fail_startup(std::move(*failure));
        return S_OK;
    }
    auto done = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [this](HRESULT created, ICoreWebView2Controller* controller) {
            return on_controller(created, controller);
        });
    if (const HRESULT asked = environment_->CreateCoreWebView2Controller(window_, done.Get()); FAILED(asked))
        fail_startup("cannot create the web view: " + hresult_text(asked));
    return S_OK;
}

HRESULT HostWindow::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) {
        fail_startup("cannot create the web view: " + hresult_text(FAILED(result) ? result : E_POINTER));
        return S_OK;
    }
    controller_ = controller;
    if (const HRESULT got = controller_->get_CoreWebView2(&view_); FAILED(got) || !view_) {
        fail_startup("cannot create the web view: " + hresult_text(FAILED(got) ? got : E_POINTER));
        return S_OK;
    }
    paint_background();
    if (const HRESULT configured = configure_view(); FAILED(configured)) {
        fail_startup("cannot set up the web view: " + hresult_text(configured));
        return S_OK;
    }
    fit_view();
    ShowWindow(window_, SW_SHOWDEFAULT);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    return S_OK;
}

HRESULT HostWindow::configure_view() {
    ComPtr<ICoreWebView2Settings> settings;
    HRESULT result = view_->get_Settings(&settings);
    if (FAILED(result)) return result;
    const WindowSettings& window = context_.config.main_window();
    settings->put_IsScriptEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsZoomControlEnabled(window.zoom_hotkeys ? TRUE : FALSE);
    // Only a test build may be inspected: through the developer tools any script could run in the
    // page and so call every command.
    settings->put_AreDevToolsEnabled(dev_tools_ ? TRUE : FALSE);

    EventRegistrationToken token{};
    const std::wstring filter = wide_from_utf8(app_request_filter());
    result = view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(result)) return result;
    view_->add_WebResourceRequested(
        make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                serve(args);
                return S_OK;
            })
            .Get(),
        &token);
    view_->add_WebMessageReceived(make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
                                      IID_ICoreWebView2WebMessageReceivedEventHandler,
                                      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                                          take_message(args);
                                          return S_OK;
                                      })
                                      .Get(),
                                  &token);
    const auto navigation_handler = [this](bool top_frame) {
        return make_handler<ICoreWebView2NavigationStartingEventHandler>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [this, top_frame](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                CoText uri;
                BOOL cancel = TRUE;
                if (SUCCEEDED(args->get_Uri(uri.out()))) decide_navigation(uri.utf8(), top_frame, &cancel);
                if (cancel) args->put_Cancel(TRUE);
                return S_OK;
            });
    };
    view_->add_NavigationStarting(navigation_handler(true).Get(), &token);
    view_->add_FrameNavigationStarting(navigation_handler(false).Get(), &token);
    view_->add_NewWindowRequested(
        make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                // No second window is ever made: the address goes where a new-window link would
                // send it, and the page's window.open gets nothing.
                args->put_Handled(TRUE);
                CoText uri;
                if (SUCCEEDED(args->get_Uri(uri.out()))) {
                    const std::string url = uri.utf8();
                    if (navigation_verdict(context_.grant, url, true) == NavigationVerdict::OpenExternally)
                        open_url(url);
                }
                return S_OK;
            })
            .Get(),
        &token);
    view_->add_ContentLoading(make_handler<ICoreWebView2ContentLoadingEventHandler>(
                                  IID_ICoreWebView2ContentLoadingEventHandler,
                                  [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                                      // A new document has no callbacks: the old page's
                                      // subscriptions end with it.
                                      commands_.forget_listeners();
                                      return S_OK;
                                  })
                                  .Get(),
                              &token);
    view_->add_WindowCloseRequested(make_handler<ICoreWebView2WindowCloseRequestedEventHandler>(
                                        IID_ICoreWebView2WindowCloseRequestedEventHandler,
                                        [this](ICoreWebView2*, IUnknown*) {
                                            DestroyWindow(window_);
                                            return S_OK;
                                        })
                                        .Get(),
                                    &token);

    // The bridge must be in place before the page's own scripts run: the first navigation waits
    // until the web view has taken the script.
    const std::wstring script = wide_from_utf8(webview2_page_script(context_.channel_secret));
    return view_->AddScriptToExecuteOnDocumentCreated(
        script.c_str(), make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                            [this](HRESULT added, LPCWSTR) {
                                if (FAILED(added)) {
                                    fail_startup("cannot set up the web view: " + hresult_text(added));
                                    return S_OK;
                                }
                                view_->Navigate(wide_from_utf8(kAppRootUrl).c_str());
                                return S_OK;
                            })
                            .Get());
}

void HostWindow::paint_background() {
    // The web view shows this until the page paints its own background; a runtime without the
    // setting keeps its white, which is no reason to fail the start.
    const std::optional<RgbColour>& colour = context_.config.main_window().background;
    if (!colour) return;
    ComPtr<ICoreWebView2Controller2> controller;
    if (FAILED(controller_->QueryInterface(IID_ICoreWebView2Controller2,
                                           reinterpret_cast<void**>(controller.GetAddressOf()))))
        return;
    controller->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, colour->red, colour->green, colour->blue});
}

void HostWindow::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    CoText uri;
    if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(uri.out()))) return;
    const std::string url = uri.utf8();
    std::optional<ServedAsset> served;
    if (is_app_origin(url))
        served = serve_asset(context_.assets, url_path(url), context_.config.security_policy);

    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (!served) {
        environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", &response);
    } else {
        // The stream copies the bytes, so the served file may go when this returns.
        ComPtr<IStream> body;
        body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(served->body.data()),
                                      static_cast<UINT>(served->body.size())));
        const std::wstring headers = wide_from_utf8(response_headers(*served));
        environment_->CreateWebResourceResponse(body.Get(), 200, L"OK", headers.c_str(), &response);
    }
    if (response) args->put_Response(response.Get());
}

void HostWindow::take_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    // Only the app origin's own top-level page reaches commands; the window never leaves it, so
    // this holds also for anything that manages to run in a page of another origin. A message
    // from elsewhere is not answered: nothing is posted into a page that is not ours.
    CoText source;
    if (FAILED(args->get_Source(source.out())) || !is_app_origin(source.utf8())) return;
    CoText text;
    if (FAILED(args->TryGetWebMessageAsString(text.out()))) return;  // not the bridge's: no number

    const std::wstring_view message = text.view();
    // A message of more UTF-16 units than the byte limit is past it in UTF-8 as well: refused
    // before it is copied.
    std::optional<NumberedCall> numbered;
    if (message.size() > kMaxBridgeMessageBytes + kMaxCallNumberDigits + 1) {
        const std::string head = utf8_from_wide(message.substr(0, kMaxCallNumberDigits + 1));
        numbered = parse_numbered_call(head.substr(0, head.find(':') + 1));
        if (numbered) numbered->call = std::string(kBridgeMessageTooLarge);
    } else {
        numbered = parse_numbered_call(utf8_from_wide(message));
    }
    if (!numbered) return;

    auto reply = std::make_shared<PageReply>(queue_, *this, numbered->number);
    if (auto* problem = std::get_if<std::string>(&numbered->call)) {
        reply->fail(*problem);
        return;
    }
    route(std::move(std::get<BridgeCall>(numbered->call)), reply);
}

void HostWindow::decide_navigation(const std::string& url, bool top_frame, BOOL* cancel) {
    const NavigationVerdict verdict = navigation_verdict(context_.grant, url, false);
    *cancel = verdict == NavigationVerdict::Load ? FALSE : TRUE;
    // A frame inside the page opens nothing by itself; only the page's own links and scripts do.
    if (top_frame && verdict == NavigationVerdict::OpenExternally) open_url(url);
}

void HostWindow::post_to_page(const std::string& message) {
    if (view_) view_->PostWebMessageAsString(wide_from_utf8(message).c_str());
}

void HostWindow::call_listener(std::uint64_t handler, const std::string& message) {
    post_to_page(callback_message(handler, message));
}

void HostWindow::fit_view() {
    if (!controller_) return;
    RECT client{};
    GetClientRect(window_, &client);
    controller_->put_Bounds(client);
}

LRESULT CALLBACK HostWindow::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    if (self->window_ == nullptr) self->window_ = window;
    return self->handle(message, wparam, lparam);
}

LRESULT HostWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case UiQueue::kRunMessage:
            queue_->run_posted();
            return 0;
        case WM_SIZE:
            fit_view();
            return 0;
        case WM_MOVE:
        case WM_MOVING:
            // Lets the web view place its pop-ups (selects, menus) where the window now is.
            if (controller_) controller_->NotifyParentWindowPositionChanged();
            break;
        case WM_SETFOCUS:
            if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            return 0;
        case WM_DESTROY:
            // Closing the window ends the program at once, before the web view is torn down.
            handler_->window_closed();
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

WindowFacts HostWindow::window_facts() {
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    const LONG_PTR extended = GetWindowLongPtrW(window_, GWL_EXSTYLE);
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
    title.resize(
        static_cast<std::size_t>(GetWindowTextW(window_, title.data(), static_cast<int>(title.size()))));
    RECT client{};
    GetClientRect(window_, &client);
    RECT frame{};
    GetWindowRect(window_, &frame);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);

    WindowFacts facts;
    facts.title = utf8_from_wide(title);
    facts.inner_width = client.right - client.left;
    facts.inner_height = client.bottom - client.top;
    facts.outer_width = frame.right - frame.left;
    facts.outer_height = frame.bottom - frame.top;
    facts.inner_x = origin.x;
    facts.inner_y = origin.y;
    facts.outer_x = frame.left;
    facts.outer_y = frame.top;
    facts.scale_factor = static_cast<double>(GetDpiForWindow(window_)) / 96.0;
    facts.focused = GetForegroundWindow() == window_;
    facts.maximized = IsZoomed(window_) != FALSE;
    facts.minimized = IsIconic(window_) != FALSE;
    facts.fullscreen = false;
    facts.resizable = (style & WS_THICKFRAME) != 0;
    facts.maximizable = (style & WS_MAXIMIZEBOX) != 0;
    facts.minimizable = (style & WS_MINIMIZEBOX) != 0;
    facts.closable = true;
    facts.decorated = (style & WS_CAPTION) != 0;
    facts.visible = IsWindowVisible(window_) != FALSE;
    facts.enabled = IsWindowEnabled(window_) != FALSE;
    facts.always_on_top = (extended & WS_EX_TOPMOST) != 0;
    return facts;
}

bool HostWindow::toggle_dev_tools() {
    // Only a build whose web view has developer tools (the test build) can show them.
    if (!dev_tools_ || !view_) return false;
    view_->OpenDevToolsWindow();
    return true;
}

void HostWindow::toggle_maximize() {
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    if ((style & WS_MAXIMIZEBOX) != 0) ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
}

}  // namespace velmarinx::webview2
