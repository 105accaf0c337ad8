#include "shell/webkit_shell.h"
#include "shell/settings_backend.h"

#include "base/json_nesting.h"
#include "base/private_files.h"
#include "base/settings.h"
#include "base/task_pool.h"
#include "main/asset_server.h"
#include "main/dispatcher.h"
#include "main/host_events.h"
#include "main/offered_files.h"
#include "shell/download_names.h"
#include "shell/file_offers.h"
#include "shell/init_script.h"
#include "shell/navigation_rules.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrium::shell {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr const char* kScheme = "kestrium";
// The page's background, which the window shows wherever the page has not drawn.
constexpr GdkRGBA kPageColour{0xf9 / 255.0, 0xfa / 255.0, 0xfb / 255.0, 1};

// Every host-to-page message goes through the main loop: WebKit and GTK are
// only touched on the main thread.
void run_on_main(std::function<void()> fn) {
    auto* boxed = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

[[noreturn]] void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Worker threads may still run command tasks; they are abandoned.
    _exit(status);
}

std::string dump_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The default window icon: a 16 x 16 RGBA "K" on the product's teal.
GdkPixbuf* window_icon() {
    static guint8 pixels[16 * 16 * 4];
    static const char* glyph[16] = {
        "................", ".##############.", ".#............#.", ".#.##.....##..#.", ".#.##....##...#.",
        ".#.##...##....#.", ".#.##..##.....#.", ".#.#####......#.", ".#.#####......#.", ".#.##..##.....#.",
        ".#.##...##....#.", ".#.##....##...#.", ".#.##.....##..#.", ".#............#.", ".##############.",
        "................"};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            guint8* p = pixels + (y * 16 + x) * 4;
            bool ink = glyph[y][x] == '#';
            bool edge = x == 0 || y == 0 || x == 15 || y == 15;
            p[0] = ink ? 0xF5 : 0x0F;
            p[1] = ink ? 0xF7 : 0x76;
            p[2] = ink ? 0xFA : 0x6E;
            p[3] = edge ? 0x00 : 0xFF;
        }
    }
    return gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 16 * 4, nullptr, nullptr);
}

std::filesystem::path download_folder() {
    if (const char* v = std::getenv("KESTRIUM_DOWNLOAD_DIR"); v && *v) return v;
    if (const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return d;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

// The window's own start screen, in the colours and words of the served
// page's, so the hand-over to it does not show. It lies under the web view,
// whose background is clear: whatever WebKit has not drawn yet (the first
// frames of a web process still starting, a document before its first
// layout, a page being loaded again after a crash) shows it, and the page's
// own opaque background covers it from the page's first frame on. No timing
// is involved, so a slow machine cannot show a blank frame between the two.
// Drawn rather than built of labels: nothing of it is read out behind the page.
// Paints the start screen on `cr` over width x height, with the fonts of `widget`.
void paint_starting_screen(GtkWidget* widget, cairo_t* cr, int width, int height) {
    gdk_cairo_set_source_rgba(cr, &kPageColour);
    cairo_paint(cr);
    // As the page's own: the product's name in bold above the status, the
    // two centred as one block with a gap of 8 pixels.
    PangoLayout* name = gtk_widget_create_pango_layout(widget, settings().product_name.c_str());
    PangoAttrList* bold = pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_attr_list_insert(bold, pango_attr_size_new_absolute(28 * PANGO_SCALE));
    pango_layout_set_attributes(name, bold);
    pango_attr_list_unref(bold);
    PangoLayout* status = gtk_widget_create_pango_layout(widget, "Starting…");
    int name_w = 0, name_h = 0, status_w = 0, status_h = 0;
    pango_layout_get_pixel_size(name, &name_w, &name_h);
    pango_layout_get_pixel_size(status, &status_w, &status_h);
    const int top = (height - name_h - 8 - status_h) / 2;
    cairo_set_source_rgb(cr, 0x1f / 255.0, 0x29 / 255.0, 0x37 / 255.0);
    cairo_move_to(cr, (width - name_w) / 2, top);
    pango_cairo_show_layout(cr, name);
    cairo_set_source_rgb(cr, 0x4b / 255.0, 0x55 / 255.0, 0x63 / 255.0);
    cairo_move_to(cr, (width - status_w) / 2, top + name_h + 8);
    pango_cairo_show_layout(cr, status);
    g_object_unref(name);
    g_object_unref(status);
}

gboolean draw_starting_screen(GtkWidget* widget, cairo_t* cr, gpointer) {
    paint_starting_screen(widget, cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    return TRUE;
}

GtkWidget* starting_screen() {
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(draw_starting_screen), nullptr);
    return area;
}

class Shell {
public:
    Shell(const ShellOptions& options)
        : options_(options),
          assets_(embedded_assets(), content_security_policy(), std::cerr),
          services_(make_services()),
          dispatcher_(options.invoke_key, command_table(),
                      [this](std::function<void()> task) { pool_.post(std::move(task)); }, services_) {}

    bool build(std::string& failure);
    void run();

private:
    HostServices make_services();
    void build_context();
    void build_view();
    void install_scripts(const char* start_reason);
    void show_download_folder();
    void offer_externally(const char* uri);
    void download_finished(WebKitDownload* download, const GError* error);
    void reload_after_crash();

    void send_reply(std::uint32_t function_id, const Json& value);
    void send_event(const std::string& event, const Json& payload);
    bool ask_yes_no(const std::string& title, const std::string& text);

    static void on_call_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    static void on_event_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);

    void open_externally(const char* uri);
    std::optional<std::string> message_text(WebKitJavascriptResult* result, const char* channel) const;

    ShellOptions options_;
    TaskPool pool_;
    AssetServer assets_;
    HostServices services_;
    Dispatcher dispatcher_;
    std::thread::id main_thread_ = std::this_thread::get_id();

    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    // What the next document's init script says about why it was loaded.
    std::string start_reason_ = "start";
};

HostServices Shell::make_services() {
    HostServices services;
    services.emit_event = [this](const std::string& event, const Json& payload) { send_event(event, payload); };
    services.exit_process = [](int status) { end_process(status); };
    services.ask_yes_no = [this](const std::string& title, const std::string& text) { return ask_yes_no(title, text); };
    services.offered_files = std::make_shared<OfferedFiles>();
    return services;
}

void Shell::send_reply(std::uint32_t function_id, const Json& value) {
    std::string script = reply_script(function_id, dump_json(value));
    run_on_main([this, script = std::move(script)] {
        if (view_) webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

void Shell::send_event(const std::string& event, const Json& payload) {
    std::string script = event_script(dump_json(Json(event)), dump_json(payload));
    run_on_main([this, script = std::move(script)] {
        if (view_) webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

bool Shell::ask_yes_no(const std::string& title, const std::string& text) {
    auto ask = [this, title, text] {
        GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                                GTK_BUTTONS_YES_NO, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(box), title.c_str());
        bool yes = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_YES;
        gtk_widget_destroy(box);
        return yes;
    };
    if (std::this_thread::get_id() == main_thread_) return ask();
    auto answer = std::make_shared<std::promise<bool>>();
    auto future = answer->get_future();
    run_on_main([answer, ask] { answer->set_value(ask()); });
    return future.get();
}

std::optional<std::string> Shell::message_text(WebKitJavascriptResult* result, const char* channel) const {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) {
        std::cerr << "kestrium: dropped " << channel << " message: not a text\n";
        return std::nullopt;
    }
    // Only the bridge world has the handlers; the message names its frame's
    // origin, which the dispatcher (calls) and the event check below read.
    char* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void Shell::on_call_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto* shell = static_cast<Shell*>(self);
    auto text = shell->message_text(result, "call");
    if (!text) return;
    static bool first = true;
    if (first && std::getenv("KESTRIUM_TRACE_STARTUP")) {
        // Wall-clock time, so a launcher can subtract the moment it started us (bench/host-bench).
        auto now = std::chrono::system_clock::now().time_since_epoch();
        std::cerr << "kestrium: first call at " << std::chrono::duration_cast<std::chrono::milliseconds>(now).count()
                  << " ms since the epoch\n";
    }
    first = false;
    auto outcome = shell->dispatcher_.dispatch(
        *text, [shell](std::uint32_t fn, const Json& value) { shell->send_reply(fn, value); });
    if (outcome.disposition == Disposition::Dropped) std::cerr << "kestrium: dropped call message: " << outcome.note << "\n";
}

void Shell::on_event_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto* shell = static_cast<Shell*>(self);
    auto text = shell->message_text(result, "event");
    if (!text) return;
    // A payload nested past the limit would overflow the stack when copied for the listeners.
    if (auto too_deep = json_nesting_fault(*text)) {
        std::cerr << "kestrium: dropped event message: " << *too_deep << "\n";
        return;
    }
    Json message = Json::parse(*text, nullptr, false);
    if (!message.is_object() || !message.contains(std::string(kInvokeKeyMember)) ||
        message[std::string(kInvokeKeyMember)] != shell->options_.invoke_key || !message.contains("event") ||
        !message["event"].is_string()) {
        std::cerr << "kestrium: dropped event message without this launch's key\n";
        return;
    }
    if (message.value(std::string(kFrameOriginMember), Json()) != Json(std::string(kAppOrigin))) {
        std::cerr << "kestrium: dropped event message from a frame of another origin\n";
        return;
    }
    const std::string event = message["event"].get<std::string>();
    Json payload = message.value("payload", Json());
    if (event == kShowDownloadsEvent) {
        shell->show_download_folder();
        return;
    }
    if (event == kAutomationCrashEvent && shell->options_.automation) {
        // WebDriver drops its session when the page's process dies, so its
        // checks of the restore ask for what the window does after a crash.
        run_on_main([shell] { shell->reload_after_crash(); });
        return;
    }
    for (const PageEventListener& listener : page_event_listeners()) {
        if (listener.event != event) continue;
        auto handler = listener.handler;
        shell->pool_.post([handler, payload, services = shell->services_] { handler(payload, services); });
    }
}

void Shell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* shell = static_cast<Shell*>(self);
    g_object_ref(request);
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    if (std::getenv("KESTRIUM_TRACE_REQUESTS")) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        std::cerr << "kestrium: " << std::chrono::duration_cast<std::chrono::milliseconds>(now).count() << " request "
                  << uri << "\n";
    }
    // Decompressing a large tower file takes a while: off the main thread.
    shell->pool_.post([shell, request, uri] {
        auto served = std::make_shared<std::optional<AssetResponse>>(shell->assets_.serve(uri));
        run_on_main([request, served] {
            if (!*served) {
                GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
                webkit_uri_scheme_request_finish_error(request, error);
                g_error_free(error);
                g_object_unref(request);
                return;
            }
            AssetResponse& r = **served;
            auto* body = new std::string(std::move(r.body));
            GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                       [](gpointer p) { delete static_cast<std::string*>(p); }, body);
            GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
            WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
            webkit_uri_scheme_response_set_status(response, r.status, nullptr);
            webkit_uri_scheme_response_set_content_type(response, r.mime.c_str());
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
            soup_message_headers_replace(headers, "Content-Type", r.mime.c_str());
            webkit_uri_scheme_response_set_http_headers(response, headers);
            webkit_uri_scheme_request_finish_with_response(request, response);
            g_object_unref(response);
            g_object_unref(stream);
            g_bytes_unref(bytes);
            g_object_unref(request);
        });
    });
}

gboolean Shell::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    auto* shell = static_cast<Shell*>(self);
    // Under WebDriver the dialogs stay WebKit's, so the driver can answer them.
    if (shell->options_.automation) return FALSE;
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(shell->window_), GTK_DIALOG_MODAL,
                                            confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                            confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                            webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), settings().product_name.c_str());
    webkit_script_dialog_ref(dialog);
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* box, gint response, gpointer d) {
                         auto* dialog = static_cast<WebKitScriptDialog*>(d);
                         if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
                             webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
                         }
                         webkit_script_dialog_close(dialog);
                         webkit_script_dialog_unref(dialog);
                         gtk_widget_destroy(GTK_WIDGET(box));
                     }),
                     dialog);
    gtk_widget_show(box);
    return TRUE;
}

void Shell::open_externally(const char* uri) {
    if (!uri || !external_link_allowed(uri)) {
        std::cerr << "kestrium: refused to open " << (uri ? uri : "(no address)") << " outside the window\n";
        return;
    }
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(GTK_WINDOW(window_), uri, GDK_CURRENT_TIME, &error)) {
        std::cerr << "kestrium: could not open " << uri << ": " << (error ? error->message : "unknown error") << "\n";
        if (error) g_error_free(error);
    }
}

void Shell::offer_externally(const char* uri) {
    if (!uri || !external_link_allowed(uri)) {
        std::cerr << "kestrium: refused to open " << (uri ? uri : "(no address)") << " outside the window\n";
        return;
    }
    // A link from imported data never opens unasked. Under WebDriver no one
    // can answer the question, so the answer is no.
    if (options_.automation) {
        std::cerr << "kestrium: did not open " << uri << " in the browser (no one to ask under automation)\n";
        return;
    }
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_YES_NO, "Open this address in your web browser?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", uri);
    gtk_window_set_title(GTK_WINDOW(box), settings().product_name.c_str());
    const bool yes = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_YES;
    gtk_widget_destroy(box);
    if (yes) {
        open_externally(uri);
    } else {
        std::cerr << "kestrium: did not open " << uri << " (declined)\n";
    }
}

gboolean Shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
    auto* shell = static_cast<Shell*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // A blob: or data: document for the window itself is a download that
        // WebKit did not take as one (a name it would not use, say): it is
        // saved through the queue like any other, and the page stays.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        const std::string_view target = uri ? uri : "";
        if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
            (target.starts_with("blob:") || target.starts_with("data:"))) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        return FALSE;
    }
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && navigation_allowed(target)) return FALSE;
    // Off the application's origin: the window never goes there. A link the
    // user clicked (or a new window) may open in the browser once confirmed.
    webkit_policy_decision_ignore(decision);
    const bool asked = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                       webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    std::cerr << "kestrium: refused to navigate the window to " << target << "\n";
    if (asked && external_link_allowed(target)) {
        std::string copy = target;
        run_on_main([shell, copy] { shell->offer_externally(copy.c_str()); });
    }
    return TRUE;
}

GtkWidget* Shell::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    std::string copy = uri ? uri : "";
    auto* shell = static_cast<Shell*>(self);
    run_on_main([shell, copy] { shell->offer_externally(copy.c_str()); });
    return nullptr;  // the one window stays the only one
}

void Shell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* shell = static_cast<Shell*>(self);
    if (event == WEBKIT_LOAD_FINISHED && gtk_widget_get_window(shell->window_)) {
        // Past the start, the server's background is the page's plain colour:
        // a window shown again or made larger while busy never reads "Starting…".
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_set_background_rgba(gtk_widget_get_window(shell->window_), &kPageColour);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    // A data: or blob: document may only be a frame's; the window itself
    // goes back to the interface.
    if (!uri || !is_application_uri(uri)) {
        std::cerr << "kestrium: refused to show " << (uri ? std::string(uri).substr(0, 200) : "(no address)")
                  << " in the window; loading the interface again\n";
        webkit_web_view_load_uri(view, (std::string(kAppOrigin) + "/index.html").c_str());
        return;
    }
    // The document now loading has its script; later ones are reloads.
    if (shell->start_reason_ != "reload") shell->install_scripts("reload");
}

void Shell::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* shell = static_cast<Shell*>(self);
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED             ? "it crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                                                                          : "it was ended";
    std::fprintf(stderr, "kestrium: the page's web process stopped (%s); loading the interface again\n", why);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    (void)view;
    shell->reload_after_crash();
}

void Shell::reload_after_crash() {
    // A blank window helps nobody: the interface comes back, told that the
    // page had stopped, and restores the case it had kept.
    install_scripts("crash");
    webkit_web_view_load_uri(view_, (std::string(kAppOrigin) + "/index.html").c_str());
}

void Shell::show_download_folder() {
    run_on_main([this] {
        const std::filesystem::path folder = download_folder();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::cerr << "kestrium: showing the download folder " << folder.string() << "\n";
        gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
        GError* error = nullptr;
        if (!uri || !gtk_show_uri_on_window(GTK_WINDOW(window_), uri, GDK_CURRENT_TIME, &error)) {
            const std::string why = error ? error->message : "no address";
            std::cerr << "kestrium: could not show the download folder: " << why << "\n";
            Json payload;
            payload["ok"] = false;
            payload["error"] = why;
            send_event("kestrium://show-downloads-failed", payload);
        }
        if (error) g_error_free(error);
        g_free(uri);
    });
}

void Shell::download_finished(WebKitDownload* download, const GError* error) {
    if (g_object_get_data(G_OBJECT(download), "kestrium-answered")) return;
    g_object_set_data(G_OBJECT(download), "kestrium-answered", GINT_TO_POINTER(1));
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    const char* dest = webkit_download_get_destination(download);
    gchar* path = dest && g_str_has_prefix(dest, "file:") ? g_filename_from_uri(dest, nullptr, nullptr)
                                                         : (dest ? g_strdup(dest) : nullptr);
    const char* suggested = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "kestrium-name"));
    Json outcome;
    outcome["uri"] = uri ? uri : "";
    const std::filesystem::path folder = download_folder();
    outcome["folder"] = folder.filename().string();
    if (error) {
        outcome["ok"] = false;
        outcome["name"] = suggested ? suggested : (path ? std::filesystem::path(path).filename().string() : "download");
        outcome["error"] = error->message;
        std::cerr << "kestrium: download " << (path ? path : (suggested ? suggested : "")) << " failed: " << error->message
                  << "\n";
        std::error_code ec;
        if (path && std::filesystem::file_size(path, ec) == 0 && !ec) std::filesystem::remove(path, ec);
    } else {
        outcome["ok"] = true;
        outcome["path"] = path ? path : "";
        outcome["name"] = path ? std::filesystem::path(path).filename().string() : "";
        std::cerr << "kestrium: saved " << (path ? path : "") << "\n";
    }
    g_free(path);
    send_event(std::string(kDownloadFinishedEvent), outcome);
}

void Shell::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer) -> gboolean {
                         const std::string name = sanitized_download_name(suggested ? suggested : "");
                         g_object_set_data_full(G_OBJECT(d), "kestrium-name", g_strdup(name.c_str()), g_free);
                         auto path = reserve_download_path(download_folder(), name);
                         if (!path) {
                             std::cerr << "kestrium: download refused: the download folder is not writable\n";
                             webkit_download_cancel(d);
                             return TRUE;
                         }
                         // The reserved (empty) file is ours to replace.
                         webkit_download_set_allow_overwrite(d, TRUE);
                         gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
                         webkit_download_set_destination(d, uri);
                         g_free(uri);
                         return TRUE;
                     }),
                     nullptr);
    // "failed" comes before "finished" when a download fails; each answers once.
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError* error, gpointer self) {
                         static_cast<Shell*>(self)->download_finished(d, error);
                     }),
                     self);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer self) {
                         static_cast<Shell*>(self)->download_finished(d, nullptr);
                     }),
                     self);
}

void Shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, settings().product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(settings().version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                         return static_cast<Shell*>(self)->view_;
                     }),
                     self);
}

void Shell::build_context() {
    const Settings& s = settings();
    // The web view's profile (local storage, caches) lives per user, keyed by
    // the identifier, so the interface's saved state survives restarts.
    const auto profile = std::filesystem::path(g_get_user_data_dir()) / s.identifier;
    const auto cache_root = std::filesystem::path(g_get_user_cache_dir()) / s.identifier;
    // Its storage holds kept copies of the evidence: folders 0700 and files
    // 0600, also what an older build left at the usual 0755 and 0644.
    for (const auto& folder : {profile, cache_root})
        if (auto err = make_private_tree(folder))
            std::fprintf(stderr, "kestrium: could not make %s private: %s\n", folder.c_str(), err->c_str());
    std::string data = (profile / "webview").string();
    std::string cache = (cache_root / "webview").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_web_context_register_uri_scheme(context_, kScheme, on_scheme_request, this, nullptr);
    // The web view writes dates and times in its language, not the page's: date
    // inputs and the page's locale defaults then read day first and 24-hour, as
    // the interface's own tables do, whatever the machine's locale.
    const gchar* const languages[] = {"en-GB", nullptr};
    webkit_web_context_set_preferred_languages(context_, languages);
    g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), this);
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
}

void Shell::install_scripts(const char* start_reason) {
    start_reason_ = start_reason;
    webkit_user_content_manager_remove_all_scripts(content_);
    const std::string pattern = std::string(kAppOrigin) + "/*";
    const char* allow[] = {pattern.c_str(), nullptr};
    const std::string page = init_script(settings().product_name, settings().identifier, start_reason_);
    WebKitUserScript* page_script = webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_, page_script);
    webkit_user_script_unref(page_script);
    const std::string bridge = bridge_script(options_.invoke_key);
    const std::string world(kBridgeWorld);
    WebKitUserScript* bridge_script_ = webkit_user_script_new_for_world(
        bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(),
        allow, nullptr);
    webkit_user_content_manager_add_script(content_, bridge_script_);
    webkit_user_script_unref(bridge_script_);
}

void Shell::build_view() {
    content_ = webkit_user_content_manager_new();
    install_scripts("start");

    const std::string call_signal = "script-message-received::" + std::string(kCallHandler);
    const std::string event_signal = "script-message-received::" + std::string(kEventHandler);
    g_signal_connect(content_, call_signal.c_str(), G_CALLBACK(on_call_message), this);
    g_signal_connect(content_, event_signal.c_str(), G_CALLBACK(on_event_message), this);
    // In the bridge world only: the page's own world (of any frame) has no handler.
    const std::string world(kBridgeWorld);
    webkit_user_content_manager_register_script_message_handler_in_world(content_, std::string(kCallHandler).c_str(),
                                                                         world.c_str());
    webkit_user_content_manager_register_script_message_handler_in_world(content_, std::string(kEventHandler).c_str(),
                                                                         world.c_str());

    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(web_settings, options_.automation);
    webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
    if (std::getenv("KESTRIUM_WEBVIEW_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_,
                                         "settings", web_settings, "is-controlled-by-automation",
                                         options_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(web_settings);
    // Clear until the page draws: the start screen beneath shows through.
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
}

bool Shell::build(std::string& failure) {
    if (embedded_assets().find("/index.html") == nullptr) {
        failure = "the embedded assets have no index.html (build the interface first)";
        return false;
    }
    GdkPixbuf* icon = window_icon();
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);

    build_context();
    build_view();

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, "main");
    gtk_window_set_role(GTK_WINDOW(window_), "main");
    gtk_window_set_title(GTK_WINDOW(window_), settings().product_name.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
    GtkWidget* overlay = gtk_overlay_new();
    GtkWidget* starting = starting_screen();
    gtk_container_add(GTK_CONTAINER(overlay), starting);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), GTK_WIDGET(view_));
    gtk_container_add(GTK_CONTAINER(window_), overlay);
    watch_file_offers(view_, GTK_WINDOW(window_), services_.offered_files);
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<Shell*>(self)->view_ = nullptr;
                         gtk_main_quit();
                     }),
                     this);
    webkit_web_view_load_uri(view_, (std::string(kAppOrigin) + "/index.html").c_str());
    // The X server fills a window with its background the moment it maps,
    // before the first frame is drawn (long, on a busy machine): that
    // background is the start screen too, so even that moment is not blank.
    gtk_widget_realize(window_);
    GdkWindow* surface_window = gtk_widget_get_window(window_);
    cairo_surface_t* first = gdk_window_create_similar_surface(surface_window, CAIRO_CONTENT_COLOR, kWidth, kHeight);
    cairo_t* cr = cairo_create(first);
    paint_starting_screen(starting, cr, kWidth, kHeight);
    cairo_destroy(cr);
    cairo_pattern_t* background = cairo_pattern_create_for_surface(first);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_pattern(surface_window, background);
    G_GNUC_END_IGNORE_DEPRECATIONS
    cairo_pattern_destroy(background);
    cairo_surface_destroy(first);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return true;
}

void Shell::run() {
    for (StartupTask task : startup_tasks()) {
        pool_.post([task, services = services_] { task(services); });
    }
    gtk_main();
    end_process(0);
}

}  // namespace

int run_shell(int& argc, char**& argv, const ShellOptions& options, std::string& failure) {
    choose_settings_backend();
    if (!gtk_init_check(&argc, &argv)) {
        failure = "cannot open the display (without one, run under xvfb-run)";
        return 1;
    }
    // Lives until the process ends: tasks may still hold it when the window closes.
    auto* shell = new Shell(options);
    if (!shell->build(failure)) return 1;
    shell->run();
    return 0;
}

}  // namespace kestrium::shell
