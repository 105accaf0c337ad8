// A window that drags files the way a file manager does, for the desktop
// checks: `kestrium_drag_source X Y PATH...` shows a 100 x 100 window at
// (X, Y) whose inside, dragged with the first button, offers the paths as a
// text/uri-list. It runs until it is ended.
#include <gtk/gtk.h>

#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 4) return 2;
    static std::vector<gchar*> uris;
    for (int i = 3; i < argc; ++i) uris.push_back(g_filename_to_uri(argv[i], nullptr, nullptr));
    uris.push_back(nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "kestrium drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new("files"));
    gtk_container_add(GTK_CONTAINER(window), area);
    static GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
                         gtk_selection_data_set_uris(data, uris.data());
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
