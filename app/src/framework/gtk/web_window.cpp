/*
 * Builds a GTK window around a single WebKit view, serves the embedded front end to it over the
 * app scheme, and carries the page's calls to the shared routing and the answers back. The
 * constructor works in order of dependence: web context and scheme, message handler and scripts,
 * view, window, and last the first load. Signal handlers are static functions that recover the
 * object from their user-data pointer, so it must stay at one address while they are connected.
 * Answers leave through the main queue, since a command may finish on another thread.
 */
#include "framework/gtk/web_window.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "framework/asset_serving.hpp"
#include "framework/bridge_message.hpp"
#include "framework/navigation.hpp"
#include "framework/page_policy.hpp"
#include "framework/page_scripts.hpp"
#include "framework/queued_window_events.hpp"

namespace velmarinx {
namespace {

// The name WebKitWebDriver sessions ask for as browserName.
[[maybe_unused]] constexpr const char* kAutomationName = "velmarinx";

// Answers one page call on the main thread. Worker threads hold it and post the answer through
// the main queue; the WebKit reply object is only touched on the main thread.
class PageReply final : public ReplyChannel {
  public:
    // Takes its own references on the reply and the script context, because both are needed after
    // the signal handler that supplied them has returned.
    PageReply(std::shared_ptr<MainQueue> queue, WebKitScriptMessageReply* reply, JSCContext* js)
        : queue_(std::move(queue)),
          reply_(webkit_script_message_reply_ref(reply)),
          js_(JSC_CONTEXT(g_object_ref(js))) {}
    // A copy would hold the same two references and release them a second time.
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;
    ~PageReply() override {
        // reply_ is still set here when the last holder let go without answering. The error
        // settles the page's promise, which would otherwise stay pending.
        if (reply_ != nullptr) answer(error_envelope("Internal error: the command ended without an answer"));
    }

    void succeed(std::string json_text) override { answer(value_envelope(json_text)); }
    void fail(std::string error_text) override { answer(error_envelope(error_text)); }

  private:
    void answer(std::string envelope) {
        // Emptying both fields first makes the answer single: a second succeed or fail, or the
        // destructor after either, finds null and stops. The exchange takes no lock, so only one
        // thread at a time may answer.
        WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
        JSCContext* js = std::exchange(js_, nullptr);
        if (reply == nullptr) return;
        // The task carries the pointers and the text but not this object, which may be gone when
        // it runs. The two references pass to the task, which drops them once the value has been
        // returned.
        queue_->post([reply, js, envelope = std::move(envelope)] {
            JSCValue* value = jsc_value_new_string(js, envelope.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(reply);
            g_object_unref(js);
        });
    }

    std::shared_ptr<MainQueue> queue_;
    WebKitScriptMessageReply* reply_;
    JSCContext* js_;
};

std::filesystem::path app_folder(const char* base, const std::string& identifier) {
    return std::filesystem::path(base) / identifier;
}

// The window and the web view show `colour` from their first frame: before the web process has
// drawn anything, and while the page is loaded but its style sheet is not.
void paint_background(GtkWidget* window, WebKitWebView* view, const RgbColour& colour) {
    // GDK wants channels from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2; the CSS below takes
    // the 0 to 255 numbers as they are.
    const GdkRGBA rgba{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &rgba);
    const std::string css = "window { background-color: rgb(" + std::to_string(colour.red) + "," +
                            std::to_string(colour.green) + "," + std::to_string(colour.blue) + "); }";
    GtkCssProvider* provider = gtk_css_provider_new();
    if (gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr))
        gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference once the provider is added. If the CSS did not
    // load, this drop frees the provider.
    g_object_unref(provider);
}

}  // namespace

// The base class takes over both arguments, so the body reads context_ and not the moved-from
// parameter.
WebWindow::WebWindow(AppContext context, std::unique_ptr<CommandHandler> handler)
    : WindowCore(std::move(context), std::move(handler)) {
    events_ = std::make_shared<QueuedWindowEvents<MainQueue, WindowCore>>(queue_, *this);
    const WindowSettings& settings = context_.config.main_window();

    // Storage persists under the user's data folder, so the interface finds its language again.
    const std::string data_dir = app_folder(g_get_user_data_dir(), context_.config.identifier).string();
    const std::string cache_dir = app_folder(g_get_user_cache_dir(), context_.config.identifier).string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    // The web context keeps its own reference to the data manager, so the local one can be dropped
    // straight away.
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    const std::string scheme(kAppScheme);
    // Must be registered before the load at the end of the constructor, whose address already uses
    // this scheme.
    webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), &WebWindow::on_app_scheme, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    // WebKit gives a custom scheme neither property by itself. Secure keeps its resources from
    // counting as mixed content, and CORS-enabled permits cross-origin requests to it under the
    // CORS rules.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    bool automated = false;
#ifdef VELMARINX_TESTING
    // Test builds only: WebKitWebDriver starts the program with its inspector address set, and
    // the view must then be created as controlled by automation. Release builds open no port.
    automated = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(&WebWindow::on_automation_started), this);
#endif

    content_manager_ = webkit_user_content_manager_new();
    const std::string handler_name(kBridgeHandlerName);
    // The part after "::" limits the signal to this one handler name. Connecting before
    // registering means that no message can arrive while nobody listens.
    g_signal_connect(content_manager_, ("script-message-with-reply-received::" + handler_name).c_str(),
                     G_CALLBACK(&WebWindow::on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_,
                                                                           handler_name.c_str(), nullptr);
    // Scripts must be in the manager before the first load, or the first document would start
    // without the bridge.
    add_user_scripts();

    WebKitSettings* web_settings = webkit_settings_new();
#ifdef VELMARINX_TESTING
    webkit_settings_set_enable_developer_extras(web_settings, TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);
#else
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
#endif
    webkit_settings_set_enable_javascript(web_settings, TRUE);
    // This bars window.open without a user's action; one made from a click still reaches
    // on_create.
    webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(web_settings, FALSE);

    // The web context, the content manager and the automation flag can be set only while the view
    // is constructed, hence g_object_new with properties.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                         "user-content-manager", content_manager_, "settings", web_settings,
                                         "is-controlled-by-automation", automated ? TRUE : FALSE, nullptr));
    g_object_unref(web_settings);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(&WebWindow::on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&WebWindow::on_load_changed), this);
    g_signal_connect(view_, "close", G_CALLBACK(&WebWindow::on_view_close), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), settings.width, settings.height);
    gtk_window_set_resizable(GTK_WINDOW(window_), settings.resizable ? TRUE : FALSE);
    gtk_window_set_decorated(GTK_WINDOW(window_), settings.decorated ? TRUE : FALSE);
    // 16 rows of 16 pixels at 4 bytes each make 1,024 bytes. The pixbuf reads that much from a
    // bare pointer, so data of another size is skipped and the window goes without this icon.
    if (context_.window_icon.size() == static_cast<std::size_t>(16 * 16 * 4)) {
        // The pixbuf borrows the bytes and has no function to free them, so they must stay in
        // place as long as GTK uses the icon. One row is 16 * 4 = 64 bytes.
        GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                   16, 16, 16 * 4, nullptr, nullptr);
        gtk_window_set_icon(GTK_WINDOW(window_), icon);
        g_object_unref(icon);
    }
    if (settings.background) paint_background(window_, view_, *settings.background);
    // The container takes over the view's floating reference, so view_ is good only while the
    // window keeps the view.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&WebWindow::on_window_destroy), this);

    // Comes last because loading at once needs the scheme, the scripts and the signal handlers set
    // up above.
    webkit_web_view_load_uri(view_, std::string(kAppRootUrl).c_str());
}

void WebWindow::show() {
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
}

void WebWindow::add_user_scripts() {
    // Only the top frame of pages of the app origin gets the bridge and the opener's script: the
    // bridge carries the channel's secret, which no frame inside the page may hold.
    const std::string pattern = std::string(kAppOrigin) + "/*";
    // WebKit reads the patterns up to the null pointer, so the list must end with one.
    const char* allow[] = {pattern.c_str(), nullptr};
    for (const std::string& text :
         {bridge_script(context_.channel_secret), std::string(link_click_script())}) {
        // Injection at document start puts the bridge in place before the page's own scripts run.
        // The null last argument means that no address is excluded.
        WebKitUserScript* script =
            webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(content_manager_, script);
        webkit_user_script_unref(script);
    }
}

void WebWindow::on_app_scheme(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<WebWindow*>(self)->serve(request);
}

void WebWindow::serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<ServedAsset> served;
    // An address outside the app origin and an asset that serve_asset cannot supply both leave
    // served empty, and both end in the not-found error below.
    if (is_app_origin(uri))
        served = serve_asset(context_.assets, url_path(uri), context_.config.security_policy);
    if (!served) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri);
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const auto length = static_cast<gint64>(served->body.size());
    // g_bytes_new copies the body, because WebKit may still be reading the stream after served has
    // gone out of scope.
    GBytes* bytes = g_bytes_new(served->body.data(), served->body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
    if (served->security_policy)
        soup_message_headers_append(headers, "Content-Security-Policy", served->security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // The request, response and stream hold what they still need, so these calls give up only the
    // references made here.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self) {
    static_cast<WebWindow*>(self)->take_call(message, reply);
    // TRUE marks the message as handled even when the answer is still to come; PageReply has its
    // own reference to the reply by then.
    return TRUE;
}

void WebWindow::take_call(JSCValue* message, WebKitScriptMessageReply* raw_reply) {
    // Made before the tests, so that each early return below can answer through it.
    auto reply = std::make_shared<PageReply>(queue_, raw_reply, jsc_value_get_context(message));

    // Only the app origin's own pages reach commands; the window never leaves it, so this holds
    // also for anything that manages to run in a page of another origin.
    const char* page = webkit_web_view_get_uri(view_);
    // A view that has no address yet is refused as well.
    if (page == nullptr || !is_app_origin(page)) {
        reply->fail(std::string(kChannelRefusal));
        return;
    }
    if (!jsc_value_is_string(message)) {
        reply->fail("malformed command message");
        return;
    }
    // A string of more UTF-16 units than the byte limit is past it in UTF-8 as well: refused
    // before it is copied out of the page.
    JSCValue* length = jsc_value_object_get_property(message, "length");
    const double units = jsc_value_to_double(length);
    g_object_unref(length);
    // The test catches only part of the cases: 5 million "é" are 5 million units and pass, but
    // they make 10 million bytes, more than 8,388,608, so parse_bridge_call refuses them after the
    // copy.
    if (units > static_cast<double>(kMaxBridgeMessageBytes)) {
        reply->fail(std::string(kBridgeMessageTooLarge));
        return;
    }
    char* text = jsc_value_to_string(message);
    auto parsed = parse_bridge_call(text);
    // The parsed call and the error text both own their strings, so the copy can go before either
    // is used.
    g_free(text);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        reply->fail(*problem);
        return;
    }
    route(std::move(std::get<BridgeCall>(parsed)), reply);
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
    // A response decision is not a navigation decision, so the cast below would not fit it. FALSE
    // leaves it to WebKit's default.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* window = static_cast<WebWindow*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A request without an address becomes an empty text, so the verdict is still asked for.
    const std::string url = uri == nullptr ? std::string() : std::string(uri);
    switch (navigation_verdict(window->context_.grant, url,
                               type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
        case NavigationVerdict::Load:
            webkit_policy_decision_use(decision);
            return TRUE;
        case NavigationVerdict::OpenExternally:
            // The view stays on its page, and only the system's handler gets the address. TRUE
            // tells WebKit that the decision has been made here.
            webkit_policy_decision_ignore(decision);
            window->open_url(url);
            return TRUE;
        case NavigationVerdict::Drop:
            webkit_policy_decision_ignore(decision);
            return TRUE;
    }
    return FALSE;
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    // A script's window.open asks here, not through decide-policy: the address goes where a
    // new-window link would send it, and no second view is ever made.
    auto* window = static_cast<WebWindow*>(self);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri == nullptr ? std::string() : std::string(uri);
    // The true argument presents the request as a new window. Verdicts other than OpenExternally
    // end with nothing opened.
    if (navigation_verdict(window->context_.grant, url, true) == NavigationVerdict::OpenExternally)
        window->open_url(url);
    return nullptr;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // A new document has no callbacks: the old page's subscriptions end with it.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<WebWindow*>(self)->commands_.forget_listeners();
}

void WebWindow::on_view_close(WebKitWebView*, gpointer self) {
    // A script's window.close arrives here. Destroying the window raises its "destroy" signal, so
    // this way of closing also ends in on_window_destroy.
    gtk_widget_destroy(static_cast<WebWindow*>(self)->window_);
}

void WebWindow::on_window_destroy(GtkWidget*, gpointer self) {
    // Closing the window ends the program at once, before GTK tears the web view down.
    static_cast<WebWindow*>(self)->handler_->window_closed();
}

void WebWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    // The driver matches this name and version against what the session asked for.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, kAutomationName);
    const SemanticVersion& version = static_cast<WebWindow*>(self)->context_.package.version;
    webkit_application_info_set_version(info, version.major, version.minor, version.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // Connected for each session as it starts, since the request for a view is raised on the
    // session and not on the web context.
    g_signal_connect(session, "create-web-view", G_CALLBACK(&WebWindow::on_automation_create_view), self);
}

WebKitWebView* WebWindow::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
    // The one window is the only browsing context a session gets.
    return static_cast<WebWindow*>(self)->view_;
}

void WebWindow::call_listener(std::uint64_t handler, const std::string& message) {
    // The number and the message travel as named arguments of the function and not as part of its
    // source, so the text needs no escaping. No callback is given, so the result of the page's
    // function is not awaited.
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    // Script numbers are doubles, which hold whole numbers exactly up to 2^53.
    g_variant_builder_add(&args, "{sv}", "id", g_variant_new_double(static_cast<double>(handler)));
    g_variant_builder_add(&args, "{sv}", "message", g_variant_new_string(message.c_str()));
    webkit_web_view_call_async_javascript_function(view_, std::string(deliver_event_function()).c_str(), -1,
                                                   g_variant_builder_end(&args), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
}

WindowFacts WebWindow::window_facts() {
    GtkWindow* window = GTK_WINDOW(window_);
    GdkWindow* surface = gtk_widget_get_window(window_);
    // A window that is not yet realized has no GdkWindow: its state flags then read as unset and
    // its outer size as 0.
    const GdkWindowState state = surface == nullptr ? GdkWindowState{} : gdk_window_get_state(surface);
    const int scale = gtk_widget_get_scale_factor(window_);
    GdkRectangle frame{};
    if (surface != nullptr) gdk_window_get_frame_extents(surface, &frame);
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);

    WindowFacts facts;
    facts.title = gtk_window_get_title(window);
    // GTK counts in logical units, and the scale turns them into physical pixels: a width of 800
    // at scale 2 is reported as 1600. The inner size is the view's, the outer size that of the
    // whole frame.
    facts.inner_width = gtk_widget_get_allocated_width(GTK_WIDGET(view_)) * scale;
    facts.inner_height = gtk_widget_get_allocated_height(GTK_WIDGET(view_)) * scale;
    facts.outer_width = frame.width * scale;
    facts.outer_height = frame.height * scale;
    // GTK is asked for one position, which serves as both the inner and the outer one.
    facts.inner_x = facts.outer_x = x * scale;
    facts.inner_y = facts.outer_y = y * scale;
    facts.scale_factor = static_cast<double>(scale);
    facts.focused = gtk_window_is_active(window);
    facts.maximized = gtk_window_is_maximized(window);
    facts.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    facts.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    // Maximizing follows resizability here, the same rule that toggle_maximize applies.
    facts.resizable = facts.maximizable = gtk_window_get_resizable(window);
    // These two, like always_on_top below, are fixed answers and not read from GTK.
    facts.minimizable = facts.closable = true;
    facts.decorated = gtk_window_get_decorated(window);
    facts.visible = gtk_widget_is_visible(window_);
    facts.enabled = gtk_widget_is_sensitive(window_);
    facts.always_on_top = false;
    return facts;
}

bool WebWindow::toggle_dev_tools() {
    // Only a build whose web view has developer tools (the test build) can show them.
    if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view_))) return false;
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    // A view belonging to the inspector is taken as the sign that it is open, which decides
    // between closing and showing.
    if (webkit_web_inspector_get_web_view(inspector) != nullptr)
        webkit_web_inspector_close(inspector);
    else
        webkit_web_inspector_show(inspector);
    return true;
}

void WebWindow::toggle_maximize() {
    GtkWindow* window = GTK_WINDOW(window_);
    // A window of fixed size ignores the request, in line with the maximizable fact reported
    // above.
    if (!gtk_window_get_resizable(window)) return;
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

}  // namespace velmarinx
