#include "db/app_data_dir.h"

#include "base/private_files.h"
#include "base/settings.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace kestrium {
namespace {

constexpr const char* kGetFailed = "Failed to get app data directory";
constexpr const char* kCreateFailed = "Failed to create app data directory";

#ifdef _WIN32
std::optional<std::filesystem::path> roaming_folder() {
    PWSTR raw = nullptr;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &raw);
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(hr) && raw != nullptr) out = std::filesystem::path(raw);
    CoTaskMemFree(raw);
    return out;
}
#else
std::optional<std::filesystem::path> home_folder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::filesystem::path(home);
    // No HOME (a service account started without a login shell): ask the
    // password database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0')
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> roaming_folder() {
    // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg);
    auto home = home_folder();
    if (!home) return std::nullopt;
    return *home / ".local" / "share";
}
#endif

AppDataDirResult fail(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    return AppDataDirResult{{}, text};
}

}  // namespace

AppDataDirResult find_app_data_dir() noexcept {
    try {
        auto base = roaming_folder();
        if (!base) return fail(kGetFailed);
        // The application identifier names the folder, e.g. com.vantrel.kestrium.
        std::filesystem::path dir = *base / settings().identifier;
        std::error_code ec;
        auto st = std::filesystem::symlink_status(dir, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return fail(kCreateFailed);
        // The folder holds the case database, the key files and the web
        // view's storage: the user's alone, also when an older build made it.
        if (!std::filesystem::exists(st) || std::filesystem::is_directory(st))
            if (make_private_folder(dir)) return fail(kCreateFailed);
        return AppDataDirResult{std::move(dir), {}};
    } catch (...) {
        return fail(kGetFailed);
    }
}

std::filesystem::path app_data_dir() {
    auto r = find_app_data_dir();
    if (!r.ok()) throw AppDataDirError(r.error);
    return std::move(r.path);
}

}  // namespace kestrium
