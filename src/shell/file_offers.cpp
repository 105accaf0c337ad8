/*
 * Learns which local files the user gave the view, by watching GTK's drag signals and by running
 * the file chooser itself. Data that arrives during a drag is parked in the Watch and offered when
 * the drop comes; data that arrives after the drop is offered at once. The next motion over the
 * view starts the cycle again. The chooser path skips this state and offers its files on the
 * dialog's response.
 */
#include "shell/file_offers.h"

#include <string>
#include <vector>

namespace kestrium::shell {
namespace {

// One instance is shared by the three hooks and the chooser handler, so what one signal records
// the next can use.
struct Watch {
    WebKitWebView* view;
    GtkWindow* parent;
    std::shared_ptr<OfferedFiles> offered;
    // The URI list WebKit fetched while the drag moved over the view: what a
    // drop there would hand over. Offered only once the drop happens.
    std::vector<std::string> pending;
    // Set by a drop and reset by the next motion over the view; it decides whether arriving data
    // is offered or parked.
    bool dropping = false;
};

// Keeps the order of the URIs and skips those GLib can't turn into a local file name, such as web
// addresses. Missing data or a missing list gives an empty result.
std::vector<std::string> paths_of(GtkSelectionData* data) {
    std::vector<std::string> out;
    if (!data) return out;
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return out;
    for (gchar** u = uris; *u; ++u) {
        if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
            out.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    return out;
}

void offer_all(Watch& w, const std::vector<std::string>& paths) {
    for (const auto& p : paths) w.offered->offer(p);
}

// Emission hooks run before any handler, WebKit's own included, and never
// change what the signal does.
gboolean on_drag_motion(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    if (g_value_get_object(&values[0]) == w->view) w->dropping = false;
    // TRUE keeps the hook installed; FALSE would remove it after this emission. The other hooks
    // return TRUE for the same reason, even for widgets they ignore.
    return TRUE;
}

gboolean on_drag_drop(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    if (g_value_get_object(&values[0]) != w->view) return TRUE;
    w->dropping = true;
    offer_all(*w, w->pending);
    w->pending.clear();
    return TRUE;
}

gboolean on_drag_data(GSignalInvocationHint*, guint n, const GValue* values, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    // The hook sees this signal for every widget, so the view is compared first. Values are the
    // widget, context, x, y and selection data, which puts the data at index 4 and needs at least
    // five.
    if (n < 5 || g_value_get_object(&values[0]) != w->view) return TRUE;
    auto paths = paths_of(static_cast<GtkSelectionData*>(g_value_get_boxed(&values[4])));
    if (paths.empty()) return TRUE;
    if (w->dropping) {
        offer_all(*w, paths);
    } else {
        w->pending = std::move(paths);
    }
    return TRUE;
}

void hook(const char* signal, GSignalEmissionHook fn, Watch* w) {
    // The lookup gives 0 for an unknown signal, and then nothing is installed.
    const guint id = g_signal_lookup(signal, GTK_TYPE_WIDGET);
    if (id) g_signal_add_emission_hook(id, 0, fn, w, nullptr);
}

// The page's file input opens this chooser; what the user picks there is
// handed to WebKit and offered.
gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Open", w->parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, webkit_file_chooser_request_get_select_multiple(request));
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // The page's types are the filter active at first; "All files" lets the user get past them.
    if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
        gtk_file_chooser_add_filter(chooser, filter);  // takes a reference of its own
        GtkFileFilter* all = gtk_file_filter_new();
        gtk_file_filter_set_name(all, "All files");
        gtk_file_filter_add_pattern(all, "*");
        gtk_file_chooser_add_filter(chooser, all);
        gtk_file_chooser_set_filter(chooser, filter);
    }
    if (const gchar* const* chosen = webkit_file_chooser_request_get_selected_files(request); chosen && *chosen)
        gtk_file_chooser_set_filename(chooser, *chosen);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The dialog answers after this function has returned, so the request needs a reference until
    // the response handler drops it.
    g_object_ref(request);
    // The handler's one user data slot carries the request, so the Watch travels on the dialog.
    g_object_set_data(G_OBJECT(dialog), "kestrium-watch", w);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer r) {
                         auto* request = static_cast<WebKitFileChooserRequest*>(r);
                         auto* w = static_cast<Watch*>(g_object_get_data(G_OBJECT(dialog), "kestrium-watch"));
                         std::vector<std::string> paths;
                         if (response == GTK_RESPONSE_ACCEPT) {
                             GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                             for (GSList* n = names; n; n = n->next) {
                                 paths.emplace_back(static_cast<char*>(n->data));
                                 g_free(n->data);
                             }
                             g_slist_free(names);
                         }
                         // Cancelling, closing the dialog or accepting without a name all end
                         // here, so the request gets an answer either way.
                         if (paths.empty()) {
                             webkit_file_chooser_request_cancel(request);
                         } else {
                             offer_all(*w, paths);
                             // These pointers borrow from `paths`, which must stay unchanged until
                             // the call below; the null ends the array.
                             std::vector<const gchar*> files;
                             for (const auto& p : paths) files.push_back(p.c_str());
                             files.push_back(nullptr);
                             webkit_file_chooser_request_select_files(request, files.data());
                         }
                         g_object_unref(request);
                         gtk_widget_destroy(GTK_WIDGET(dialog));
                     }),
                     request);
    gtk_widget_show(dialog);
    return TRUE;
}

}  // namespace

void watch_file_offers(WebKitWebView* view, GtkWindow* parent, std::shared_ptr<OfferedFiles> offered) {
    auto* w = new Watch{view, parent, std::move(offered), {}, false};
    hook("drag-motion", on_drag_motion, w);
    hook("drag-drop", on_drag_drop, w);
    hook("drag-data-received", on_drag_data, w);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), w);
}

}  // namespace kestrium::shell
