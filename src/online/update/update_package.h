// Installing an update package: download, signature check, unpacking into
// a private working directory made for this attempt (removed again when the
// attempt fails), choosing the installer and starting it.
#pragma once

#include "online/update/http_get.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kestrium::update {

struct InstallOptions {
    std::string public_key;              // minisign public key of the update signer
    std::filesystem::path temp_dir;      // empty: the system temporary directory
    HttpGetOptions http;                 // 600 s overall, 30 s to connect, 512 MiB at most
    // The maker's web service (".../api"): packages come only from its host,
    // over https (http only where that host is loopback, as in tests).
    // Empty: no package is fetched.
    std::string service_url;
    // The version of this program: a package is installed only when the
    // version its signed trusted comment names is newer.
    std::string running_version;
    // The version the update answer offered, which the signed comment must
    // name; empty where the caller has no answer (any newer version then).
    std::string offered_version;
};

// The version a signed trusted comment names: its one blank-separated word
// that is a version, bare ("kestrium 2.0.0") or as "version:2.0.0". nullopt
// when it names none or more than one.
std::optional<std::string> version_named_by(const std::string& trusted_comment);

// Why a package whose signed comment is `trusted_comment` must not replace
// the running version, or nullopt.
std::optional<std::string> signed_version_fault(const std::string& trusted_comment, const InstallOptions& options);

// Why `url` is no package address of the service at `service_url`, or nullopt.
std::optional<std::string> package_url_fault(const std::string& url, const std::string& service_url);

struct InstallerStarted {
    pid_t pid;
    std::filesystem::path installer;
};

// A new private working directory for one install attempt:
// `vantrel_update.XXXXXX` (mode 0700, made by mkdtemp) under `temp_dir`, or
// under the system temporary directory when `temp_dir` is empty. On failure
// the cause.
std::variant<std::filesystem::path, std::string> make_update_work_dir(const std::filesystem::path& temp_dir = {});

// Downloads `url`, checks it against `signature`, unpacks it and starts its
// installer with "/S" and "/R" without waiting for it. The caller ends the
// process on success. On failure: the user-facing error text.
std::variant<InstallerStarted, std::string> install_update_package(const std::string& url,
                                                                   const std::string& signature,
                                                                   const InstallOptions& options);

// The steps after the download, for a package already in memory.
std::variant<InstallerStarted, std::string> install_downloaded_package(std::span<const unsigned char> package,
                                                                       const std::string& signature,
                                                                       const InstallOptions& options);

// Unpacks the zip at `zip_path` into `dest` (which must exist), refusing
// entries that would land outside it: every entry's path and every link's
// target is resolved on disk and must stay inside `dest`, as each entry is
// written and again once all are. nullopt on success, else the error text
// ("Open zip failed: ...", "Invalid zip: ...", "Extract failed: ...").
std::optional<std::string> extract_zip(const std::filesystem::path& zip_path, const std::filesystem::path& dest);

// Every regular file (not a link) under `root` whose extension is exactly
// "exe" and whose resolved path lies inside `root`, depth first in the order
// the file system lists each directory.
std::vector<std::filesystem::path> collect_installers(const std::filesystem::path& root);

// The candidates in the order they would be tried: uninstaller-like names
// dropped unless nothing else is left, then a stable ranking that prefers
// "setup" and "vantrel" in the file name and shallower paths.
std::vector<std::filesystem::path> rank_installers(const std::vector<std::filesystem::path>& candidates);

}  // namespace kestrium::update
