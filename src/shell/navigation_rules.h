// Where the window may go: its own origin only. Pure rules, tested alone.
#pragma once

#include <string_view>

namespace kestrium::shell {

// A document of the application origin ("kestrium://app", "kestrium://app/...").
bool is_application_uri(std::string_view uri);

// Whether a frame may navigate to `uri`: the application origin, about:
// documents, the application's own blob: URLs and data: URLs (downloads and
// frames). The window itself is kept on the application origin when a
// document commits (a data: or blob: document there sends it back).
bool navigation_allowed(std::string_view uri);

}  // namespace kestrium::shell
