/*
 * Reads and writes a two-member JSON record that picks the database file, and turns that record
 * into a path. Reading is all or nothing: text that parse_config refuses gives the default record.
 * Writing goes through serialize_data_config and replace_file, which fills a temporary file and
 * renames it over the old one. database_path reads the record afresh on each call, while
 * check_shared_db_path tests a candidate location without changing anything on disk.
 */
#include "db/data_config.h"

#include "db/app_data_dir.h"
#include "db/json_reader.h"
#include "db/utf8_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kestrium::db {
namespace {

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    // An empty file sets the fail bit on `out`, which is not tested, so it comes back as empty
    // text and parse_config then refuses it as JSON.
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

std::optional<DataVisibilityConfig> parse_config(const std::string& text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    // The JSON parser would skip a byte order mark, so it has to be refused here.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) return std::nullopt;
    // The library keeps the last of two equal keys; the file format does not
    // allow either member twice, so count them while parsing.
    int visibility_seen = 0;
    int path_seen = 0;
    Json::parser_callback_t count_members = [&](int depth, Json::parse_event_t event, Json& parsed) {
        // Depth 1 is the outermost object: in {"visibility":"shared","x":{"visibility":"a"}} only
        // the first key counts.
        if (event == Json::parse_event_t::key && depth == 1 && parsed.is_string()) {
            const auto& key = parsed.get_ref<const std::string&>();
            if (key == "visibility") ++visibility_seen;
            else if (key == "shared_db_path") ++path_seen;
        }
        return true;
    };
    Json value;
    try {
        value = Json::parse(text, count_members);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (visibility_seen > 1 || path_seen > 1 || !value.is_object()) return std::nullopt;
    auto v = value.find("visibility");
    auto p = value.find("shared_db_path");
    // Extra members are ignored, but both known ones must be present as strings.
    if (v == value.end() || p == value.end() || !v->is_string() || !p->is_string()) return std::nullopt;
    return DataVisibilityConfig{v->get<std::string>(), p->get<std::string>()};
}

std::string system_message(int err) { return std::error_code(err, std::generic_category()).message(); }

// Writes the whole text to a new file and flushes it to the disk, so the
// rename that follows never exposes an empty file after a crash.
std::optional<std::string> write_new_file(const std::filesystem::path& file, const std::string& text) {
#ifdef _WIN32
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return std::string("cannot create ") + path_to_utf8(file);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return std::string("cannot write ") + path_to_utf8(file);
    return std::nullopt;
#else
    // O_EXCL makes the call fail when the name already exists, so another file's content is not
    // written over.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return system_message(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        // One call may take only part of the text: if 60 of 100 bytes go out, the next round sends
        // 40 from offset 60.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close can change errno, so the cause is kept before it runs.
            int err = errno;
            ::close(fd);
            return system_message(err);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        return system_message(err);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return system_message(errno);
    return std::nullopt;
#endif
}

std::string temporary_name(const std::filesystem::path& file) {
    std::random_device rd;
    char suffix[32];
    // Five characters, 16 hex digits and the ending NUL make 22 bytes, within the 32. The random
    // part keeps two writers of the same file from sharing a temporary name.
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x%08x", rd(), rd());
    return path_to_utf8(file.filename()) + suffix;
}

}  // namespace

DataVisibilityConfig load_data_config(const std::filesystem::path& file) {
    try {
        auto text = read_whole_file(file);
        if (!text) return {};
        auto parsed = parse_config(*text);
        // There is no partial record: a file holding only "visibility": "shared" loads as
        // "private" with an empty path.
        if (!parsed) return {};
        return *parsed;
    } catch (...) {
        return {};
    }
}

std::string serialize_data_config(const DataVisibilityConfig& config) {
    // dump() quotes and escapes the values. It throws on text that is not valid UTF-8, which
    // save_data_config turns into an error text.
    return "{\n  \"visibility\": " + Json(config.visibility).dump() + ",\n  \"shared_db_path\": " +
           Json(config.shared_db_path).dump() + "\n}";
}

std::optional<std::string> replace_file(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    auto folder = file.parent_path();
    // A bare file name has no parent, and creating an empty path would fail.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return "Create dir failed: " + ec.message();
    }
    // The temporary file sits beside its target because a rename cannot cross file systems.
    auto temp = folder / temporary_name(file);
    if (auto err = write_new_file(temp, text)) {
        std::filesystem::remove(temp, ec);
        return "Write config failed: " + *err;
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // A separate code keeps the cleanup from overwriting the rename's cause in `ec`.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return "Write config failed: " + ec.message();
    }
    return std::nullopt;
}

std::optional<std::string> save_data_config(const std::filesystem::path& file, const DataVisibilityConfig& config) {
    std::string text;
    try {
        text = serialize_data_config(config);
    } catch (const std::exception& e) {
        return std::string("Serialize failed: ") + e.what();
    }
    return replace_file(file, text);
}

PathResult data_config_path() {
    auto dir = find_app_data_dir();
    if (!dir.ok()) return PathResult{{}, dir.error};
    return PathResult{dir.path / kDataConfigFileName, {}};
}

PathResult database_path() {
    auto dir = find_app_data_dir();
    if (!dir.ok()) return PathResult{{}, dir.error};
    auto config = load_data_config(dir.path / kDataConfigFileName);
    // Only the exact word "shared" with a non-empty path selects the shared file; other
    // hand-edited words fall through to the private database.
    if (config.visibility == "shared" && !config.shared_db_path.empty()) {
        // A relative path would follow whatever folder the process runs in.
        if (config.shared_db_path.find('\0') != std::string::npos)
            return PathResult{{}, "Shared database path holds a NUL character"};
        auto shared = path_from_utf8(config.shared_db_path);
        if (!shared.is_absolute()) return PathResult{{}, "Shared database path must be an absolute path: " + config.shared_db_path};
        // The third member marks the file as shared, from which open_configured_file picks the
        // store kind.
        return PathResult{shared, {}, true};
    }
    return PathResult{dir.path / kPrivateDatabaseFileName, {}};
}

}  // namespace kestrium::db

namespace kestrium::db {

std::optional<std::string> check_shared_db_path(const std::string& path) {
    // System calls end a path at its first NUL, so a longer name would silently mean a shorter
    // one.
    if (path.find('\0') != std::string::npos) return "Shared database path holds a NUL character";
    auto file = path_from_utf8(path);
    if (!file.is_absolute()) return "Shared database path must be an absolute path: " + path;
    std::error_code ec;
    auto folder = file.parent_path();
    // A path ending in a separator, such as /data/cases/, has an empty file name and is refused
    // even if that folder exists.
    if (file.filename().empty() || !std::filesystem::is_directory(folder, ec))
        return "Shared database folder does not exist: " + path_to_utf8(folder);
    // status follows symbolic links, so a link to a regular file is accepted. An absent file
    // passes, since its folder is already known to exist.
    auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (status.type() != std::filesystem::file_type::regular)
        return "Shared database path is not a file: " + path;
    // An empty file is an empty database to the engine; anything else must
    // start with the engine's own header, so no other file is written over.
    std::ifstream in(file, std::ios::binary);
    if (!in) return "Shared database file cannot be read: " + path;
    char header[16] = {};
    in.read(header, sizeof header);
    auto got = in.gcount();
    if (got == 0) return std::nullopt;
    // The header is 15 characters plus a NUL. A file of 1 to 15 bytes is refused by its length,
    // before the comparison.
    if (got < 16 || std::memcmp(header, "SQLite format 3\0", 16) != 0)
        return "Shared database file is not an SQLite database: " + path;
    return std::nullopt;
}

}  // namespace kestrium::db
