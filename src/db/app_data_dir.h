// The per-user application-data folder: where the data configuration, the
// private database and the AI key file live.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kestrium {

// what() is the text a command answers: "Failed to get app data directory"
// or "Failed to create app data directory".
class AppDataDirError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AppDataDirResult {
    std::filesystem::path path;  // set on success
    std::string error;           // set on failure
    bool ok() const { return error.empty(); }
};

// Finds the folder and creates it (with its parents) when nothing exists
// there yet. On failure the text is also written to the error output.
// Linux and others: $XDG_DATA_HOME (default ~/.local/share)/com.vantrel.kestrium;
// Windows: RoamingAppData\com.vantrel.kestrium.
AppDataDirResult find_app_data_dir() noexcept;

// Same, throwing AppDataDirError on failure.
std::filesystem::path app_data_dir();

}  // namespace kestrium
