// Files the user handed to the window (dropped on it or picked in its file
// chooser), and the command that hashes one of them natively.
//
// The page holds a dropped file by name, size and last modification only; it
// never learns the path, and it never names one. The host keeps the paths
// the user offered and answers for a file only when exactly one of those
// paths has that name, size and modification time. What the host does not
// hash the page hashes itself, as it does outside the desktop window.
#pragma once

#include "base/command.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrium {

class OfferedFiles {
public:
    // The most recent `capacity` paths are kept.
    explicit OfferedFiles(std::size_t capacity = 4096) : capacity_(capacity) {}

    // Any thread. A path offered again moves to the front.
    void offer(const std::filesystem::path& path);
    // The offered paths whose last component is `name`, most recent first.
    std::vector<std::filesystem::path> named(std::string_view name) const;

private:
    mutable std::mutex mutex_;
    std::deque<std::filesystem::path> paths_;
    std::size_t capacity_;
};

// What the page knows of its file: File.size and File.lastModified.
struct FileFacts {
    std::uint64_t size = 0;
    std::int64_t modified_ms = 0;
};

struct FileDigests {
    std::string md5;     // lower-case hexadecimal
    std::string sha256;
};

// The facts of the file at `path` now (nullopt when it is not a readable
// regular file). `modified_ms` is the modification time in whole milliseconds.
std::optional<FileFacts> facts_of(const std::filesystem::path& path);

// Whether the page's facts describe the file as it is: the same size, and the
// same modification time to the millisecond or, where the page was given
// whole seconds, to the second.
bool facts_match(const FileFacts& page, const FileFacts& disk);

// MD5 and SHA-256 of the file from one read in large pieces, when the file
// matches `expected` before the read and still does after it; else why not.
std::variant<FileDigests, std::string> digest_offered(const std::filesystem::path& path, const FileFacts& expected);

// The one offered path that the page's file can be, or why there is none.
std::variant<std::filesystem::path, std::string> find_offered(const OfferedFiles& offered, std::string_view name,
                                                              const FileFacts& facts);

// Arguments of hash_offered_file: "name" (text), "size" and "lastModified"
// (whole numbers, as File.size and File.lastModified give them).
std::optional<std::string> check_size_argument(const Json& value);
std::optional<std::string> check_modified_argument(const Json& value);

// { md5, sha256 } of the offered file the arguments describe, or null when
// the host cannot vouch for one (then the page hashes its own bytes).
Outcome hash_offered_file(const Args& args, const HostServices& host);

}  // namespace kestrium
