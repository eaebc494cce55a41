/* The yardstick of the benchmarks: the plainest WebKitGTK window, 800 x 600, loading a near-empty
 * page (one character, so that it has a first contentful paint to measure), with one script
 * message handler, "echo", that answers each message with itself at once on the main thread:
 * the bare round trip the program's bridge is held against. Like the program's test build it can
 * be driven by WebKitWebDriver (browserName "bare-webview"). */
#include <stdlib.h>
#include <webkit2/webkit2.h>

static WebKitWebView* view;

static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer data) {
    (void)session;
    (void)data;
    return view;
}

static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                  gpointer data) {
    (void)context;
    (void)data;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "bare-webview");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), NULL);
}

static gboolean on_echo(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                        gpointer data) {
    (void)manager;
    (void)data;
    webkit_script_message_reply_return_value(reply, message);
    return TRUE;
}

static void on_close(WebKitWebView* web_view, gpointer window) {
    (void)web_view;
    gtk_widget_destroy(GTK_WIDGET(window));
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(on_echo), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", NULL);
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        content, "is-controlled-by-automation",
                                        getenv("WEBKIT_INSPECTOR_SERVER") != NULL, NULL));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(view, "close", G_CALLBACK(on_close), window);
    webkit_web_view_load_html(view, "<!doctype html><title>bare</title><p>.</p>", "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
