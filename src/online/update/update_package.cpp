#include "online/update/update_package.h"

#include "online/update/minisign.h"
#include "online/update/semver.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

extern char** environ;

namespace kestrium::update {
namespace fs = std::filesystem;
namespace {

constexpr const char* kWorkDirPattern = "vantrel_update.XXXXXX";
constexpr const char* kZipName = "update.zip";
constexpr const char* kExtractName = "extract";
constexpr const char* kUnsafePath = "Extract failed: invalid Zip archive: Invalid file path";

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Splits an archive name into its components; Windows-made packages may use
// backslashes, so both separators count.
std::vector<std::string> name_components(const std::string& name) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

bool is_absolute_name(const std::string& name) {
    if (name.empty()) return false;
    if (name[0] == '/' || name[0] == '\\') return true;
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// An entry name is safe when it is relative and has no parent steps at all.
bool is_safe_entry_name(const std::string& name) {
    if (name.empty() || is_absolute_name(name)) return false;
    for (const auto& part : name_components(name))
        if (part == "..") return false;
    return true;
}

// A link target is safe when, read from the link's own folder, it never
// climbs above the extract folder.
bool is_safe_link_target(const std::string& entry_name, const std::string& target) {
    if (target.empty() || is_absolute_name(target)) return false;
    auto parts = name_components(entry_name);
    parts.pop_back();  // the link itself
    long depth = 0;
    for (const auto& p : parts)
        if (!p.empty() && p != ".") ++depth;
    for (const auto& p : name_components(target)) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (--depth < 0) return false;
        } else {
            ++depth;
        }
    }
    return true;
}

// Whether `path`, resolved on disk (links followed, a missing rest taken as
// written), lies inside `root` (itself resolved) or is `root`.
bool resolves_inside(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return false;  // a loop of links, or an unreadable folder
    auto [r, p] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return r == root.end();
}

// After the last entry: a link made early may point through one made later,
// so every link is resolved once more with the whole tree in place.
bool every_link_inside(const fs::path& root) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    if (ec) return false;
    for (; it != end; it.increment(ec)) {
        if (ec) return false;
        if (it->is_symlink(ec) && !resolves_inside(it->path(), root)) return false;
    }
    return true;
}

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

std::string archive_message(archive* a) {
    const char* m = archive_error_string(a);
    return m ? m : "unknown archive error";
}

std::string read_error_text(archive* a) {
    return "Extract failed: " + archive_message(a);
}

// Copies one entry's data from the reader to the disk writer.
std::optional<std::string> copy_data(archive* in, archive* out) {
    const void* buf;
    size_t size;
    la_int64_t offset;
    for (;;) {
        int r = archive_read_data_block(in, &buf, &size, &offset);
        if (r == ARCHIVE_EOF) return std::nullopt;
        // The reader reports a checksum mismatch only as a warning; a damaged
        // installer must not be run, so any complaint about the data stops here.
        if (r != ARCHIVE_OK) return read_error_text(in);
        if (archive_write_data_block(out, buf, size, offset) < ARCHIVE_WARN)
            return "Extract failed: " + archive_message(out);
    }
}

void walk(const fs::path& dir, const fs::path& root, std::vector<fs::path>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return;  // unreadable folders are skipped
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const auto& entry = *it;
        std::error_code tec;
        // The entry itself, never what a link points at: only a real file
        // of the package may be made runnable and started.
        const fs::file_status own = entry.symlink_status(tec);
        if (fs::is_directory(own)) {
            walk(entry.path(), root, out);
        } else if (fs::is_regular_file(own) && entry.path().extension() == ".exe" &&
                   resolves_inside(entry.path(), root)) {
            out.push_back(entry.path());
        }
    }
}

std::variant<InstallerStarted, std::string> start_installer(const fs::path& installer, const fs::path& work_dir) {
    // Packages made on Windows carry no execute bit; the package is verified,
    // so its chosen installer is made runnable for its owner.
    // Opened without following a link, so the mode change reaches this file only.
    int fd = ::open(installer.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "Failed to run installer: " + std::string(std::strerror(errno));
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IXUSR)) ::fchmod(fd, st.st_mode | S_IXUSR);
    ::close(fd);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addchdir_np(&actions, work_dir.c_str());
    // The installer outlives us: it gets its own session, no inherited host
    // descriptors (sockets, database files) and a clean signal state.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string path = installer.string();
    std::string silent = "/S", restart = "/R";
    char* argv[] = {path.data(), silent.data(), restart.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return "Failed to run installer: " + std::string(std::strerror(rc));
    return InstallerStarted{pid, installer};
}

}  // namespace

std::variant<fs::path, std::string> make_update_work_dir(const fs::path& temp_dir) {
    fs::path base = temp_dir;
    if (base.empty()) {
        std::error_code ec;
        base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
    }
    // A fresh name that no one else can have prepared, readable by us alone.
    std::string path = (base / kWorkDirPattern).string();
    if (!::mkdtemp(path.data())) return std::string(std::strerror(errno));
    return fs::path(path);
}

std::optional<std::string> extract_zip(const fs::path& zip_path, const fs::path& dest_in) {
    int fd = ::open(zip_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "Open zip failed: " + std::string(std::strerror(errno));
    struct FdCloser { int fd; ~FdCloser() { ::close(fd); } } closer{fd};

    ArchivePtr in(archive_read_new(), archive_read_free);
    archive_read_support_format_zip_seekable(in.get());
    if (archive_read_open_fd(in.get(), fd, 64 * 1024) != ARCHIVE_OK) return "Invalid zip: " + archive_message(in.get());

    // The disk writer's symlink check walks every component of the target
    // path, so the destination itself must not contain one (e.g. /tmp -> /private/tmp).
    std::error_code ec;
    fs::path dest = fs::canonical(dest_in, ec);
    if (ec) return "Extract failed: " + ec.message();

    ArchivePtr out(archive_write_disk_new(), archive_write_free);
    // Absolute names are refused by our own check before the destination is
    // prefixed, so the writer's absolute-path flag cannot be used here.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    archive_entry* entry = nullptr;
    for (;;) {
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) return read_error_text(in.get());

        const char* raw_name = archive_entry_pathname(entry);
        std::string name = raw_name ? raw_name : "";
        if (!is_safe_entry_name(name)) return kUnsafePath;
        // Names are checked as text above and resolved on disk here: a folder
        // of the name may be a link written by an earlier entry.
        const fs::path at = dest / name;
        if (!resolves_inside(at.parent_path(), dest)) return kUnsafePath;
        if (archive_entry_filetype(entry) == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !is_safe_link_target(name, target)) return kUnsafePath;
            if (!resolves_inside(at.parent_path() / target, dest)) return kUnsafePath;
        } else if (!resolves_inside(at, dest)) {
            return kUnsafePath;
        }
        if (const char* hard = archive_entry_hardlink(entry)) {
            if (!is_safe_entry_name(hard) || !resolves_inside(dest / hard, dest)) return kUnsafePath;
            archive_entry_set_hardlink(entry, (dest / hard).c_str());
        }
        archive_entry_set_pathname(entry, (dest / name).c_str());

        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN) return "Extract failed: " + archive_message(out.get());
        if (archive_entry_size(entry) > 0 || archive_entry_size_is_set(entry) == 0) {
            if (auto err = copy_data(in.get(), out.get())) return err;
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN) return "Extract failed: " + archive_message(out.get());
    }
    if (archive_write_close(out.get()) < ARCHIVE_WARN) return "Extract failed: " + archive_message(out.get());
    if (!every_link_inside(dest)) return kUnsafePath;
    return std::nullopt;
}

std::vector<fs::path> collect_installers(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::path resolved_root = fs::canonical(root, ec);
    if (ec) return out;
    walk(root, resolved_root, out);
    return out;
}

std::vector<fs::path> rank_installers(const std::vector<fs::path>& candidates) {
    std::vector<fs::path> kept;
    for (const auto& c : candidates) {
        std::string n = lower(c.filename().string());
        if (n.find("uninstall") == std::string::npos && !n.starts_with("unins")) kept.push_back(c);
    }
    if (kept.empty()) kept = candidates;

    auto key = [](const fs::path& p) {
        std::string n = lower(p.filename().string());
        long k = 0;
        k += n.find("setup") != std::string::npos ? 0 : 100;
        k += n.find("vantrel") != std::string::npos ? 0 : 50;
        k += std::distance(p.begin(), p.end());
        return k;
    };
    std::stable_sort(kept.begin(), kept.end(), [&](const fs::path& a, const fs::path& b) { return key(a) < key(b); });
    return kept;
}

std::variant<InstallerStarted, std::string> install_downloaded_package(std::span<const unsigned char> package,
                                                                       const std::string& signature,
                                                                       const InstallOptions& options) {
    // Nothing is written or started before the package is proven to be ours,
    // and to be the newer release it was offered as: a signed old release
    // would otherwise bring back what a later one mended.
    auto verified = verify_minisign_with_comment(package, signature, options.public_key);
    if (verified.fault) return "Invalid package signature: " + *verified.fault + ".";
    if (auto why = signed_version_fault(verified.trusted_comment, options))
        return "Refused update package: " + *why + ".";

    auto made = make_update_work_dir(options.temp_dir);
    if (auto* why = std::get_if<std::string>(&made)) return "Save failed: " + *why;
    const fs::path work = std::get<fs::path>(made);
    // A refused package leaves nothing behind; on success the installer runs from `extract`.
    struct RemoveUnlessKept {
        fs::path dir;
        bool keep = false;
        ~RemoveUnlessKept() {
            std::error_code ec;
            if (!keep) fs::remove_all(dir, ec);
        }
    } cleanup{work};

    const fs::path extract = work / kExtractName;
    const fs::path zip = work / kZipName;
    if (::mkdir(extract.c_str(), 0700) != 0) return "Save failed: " + std::string(std::strerror(errno));
    {
        // Created here and now, never through a link.
        int fd = ::open(zip.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return "Save failed: " + std::string(std::strerror(errno));
        const unsigned char* p = package.data();
        size_t left = package.size();
        while (left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::string why = std::strerror(n < 0 ? errno : EIO);
                ::close(fd);
                return "Save failed: " + why;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        if (::close(fd) != 0) return "Save failed: " + std::string(std::strerror(errno));
    }

    if (auto err = extract_zip(zip, extract)) return *err;

    auto candidates = collect_installers(extract);
    if (candidates.empty()) return std::string("No installer (.exe) found in update package.");
    auto ranked = rank_installers(candidates);

    auto started = start_installer(ranked.front(), work);
    if (std::holds_alternative<InstallerStarted>(started)) {
        cleanup.keep = true;
        std::error_code ec;
        fs::remove(zip, ec);
    }
    return started;
}

std::optional<std::string> version_named_by(const std::string& trusted_comment) {
    std::optional<std::string> named;
    std::size_t i = 0;
    while (i < trusted_comment.size()) {
        auto b = trusted_comment.find_first_not_of(" \t", i);
        if (b == std::string::npos) break;
        auto e = trusted_comment.find_first_of(" \t", b);
        std::string word = trusted_comment.substr(b, e == std::string::npos ? std::string::npos : e - b);
        i = e == std::string::npos ? trusted_comment.size() : e;
        if (word.starts_with("version:")) word.erase(0, 8);
        if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) ||
                              ((word[0] == 'v' || word[0] == 'V') && word.size() > 1)))
            continue;
        if (!parse_semver(word)) continue;
        if (named) return std::nullopt;  // two versions: which one was signed for?
        named = word;
    }
    return named;
}

std::optional<std::string> signed_version_fault(const std::string& trusted_comment, const InstallOptions& options) {
    auto running = parse_semver(options.running_version);
    if (!running) return std::string("the running version is not known");
    auto named = version_named_by(trusted_comment);
    if (!named) return std::string("its signature names no single version");
    auto signed_version = parse_semver(*named);
    if (!options.offered_version.empty()) {
        auto offered = parse_semver(options.offered_version);
        if (!offered || compare_semver(*offered, *signed_version) != 0)
            return "it is signed as " + *named + ", not as the offered " + options.offered_version;
    }
    if (compare_semver(*signed_version, *running) <= 0)
        return "it is signed as " + *named + ", not newer than the running " + options.running_version;
    return std::nullopt;
}

std::optional<std::string> package_url_fault(const std::string& url, const std::string& service_url) {
    auto service = url_origin(service_url);
    if (!service) return std::string("Invalid update URL: no update service is configured.");
    auto package = url_origin(url);
    if (!package) return std::string("Invalid update URL.");
    // A signature makes a foreign package harmless, but the download itself
    // would still tell any host of this machine's address and version.
    // Another port of the same host is another server: any user of that
    // machine may listen on one.
    if (package->host != service->host || package->port != service->port)
        return "Invalid update URL: packages come only from " + service->host + ":" + service->port + ".";
    if (package->scheme != "https" && !is_loopback_host(package->host))
        return std::string("Invalid update URL: packages come only over https.");
    return std::nullopt;
}

std::variant<InstallerStarted, std::string> install_update_package(const std::string& url_in,
                                                                   const std::string& signature,
                                                                   const InstallOptions& options) {
    std::string url = trim(url_in);
    if (!url.starts_with("http://") && !url.starts_with("https://")) return std::string("Invalid update URL.");
    if (auto fault = package_url_fault(url, options.service_url)) return *fault;

    HttpGetOptions http = options.http;
    const std::string service_url = options.service_url;
    http.allow_url = [service_url](const std::string& hop) { return package_url_fault(hop, service_url); };
    auto got = http_get(url, http);
    if (auto* err = std::get_if<HttpError>(&got)) {
        if (err->stage == HttpError::Stage::Client) return "HTTP client error: " + err->cause;
        return "Download failed: " + err->cause;
    }
    // The status is not looked at: an error page simply fails the signature check.
    const auto& body = std::get<HttpReply>(got).body;
    return install_downloaded_package(body, signature, options);
}

}  // namespace kestrium::update
