// Tells the host which files the user handed to the window: the paths of a
// drop on the web view (read from the drop's URI list, the drop itself left
// to WebKit) and the files picked in the window's own file chooser.
#pragma once

#include "main/offered_files.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace kestrium::shell {

// `parent` is the window the chooser is modal to. Lives as long as the view.
void watch_file_offers(WebKitWebView* view, GtkWindow* parent, std::shared_ptr<OfferedFiles> offered);

}  // namespace kestrium::shell
