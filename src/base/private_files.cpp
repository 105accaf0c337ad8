/*
 * Narrows modes through an opened descriptor, so the check of owner and type and the change of
 * mode reach the same entry. make_private_tree handles the top folder first, then hands each entry
 * below that is not a link to the same helper. An entry that cannot be opened or belongs to
 * another user keeps its mode.
 */
#include "base/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kestrium {
namespace fs = std::filesystem;
namespace {

// Opened without following a link, so the change reaches this entry only.
void tighten(const fs::path& path, bool folder) {
    // O_NONBLOCK keeps the open from waiting on a pipe; O_DIRECTORY makes it fail if a folder was
    // expected and something else is there.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) {
        // For a file the mask only takes bits away: 0644 becomes 0600, 0755 becomes 0700 and 0400
        // stays 0400.
        mode_t want = folder ? 0700 : (st.st_mode & 0700);
        if (!folder && !S_ISREG(st.st_mode)) want = st.st_mode & 07777;  // sockets, pipes: as they are
        if ((st.st_mode & 07777) != want) ::fchmod(fd, want);
    }
    ::close(fd);
}

}  // namespace

std::optional<std::string> make_private_folder(const fs::path& folder) {
    std::error_code ec;
    auto st = fs::symlink_status(folder, ec);
    if (fs::is_symlink(st)) return folder.string() + " is a link, not a folder";
    if (!fs::exists(st)) {
        // Parents created here get the default mode; only the last folder is made with 0700.
        if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
        // EEXIST means that an entry appeared after the status check above, and is not counted as
        // a failure.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string(std::strerror(errno));
    } else if (!fs::is_directory(st)) {
        return folder.string() + " is not a folder";
    }
    tighten(folder, true);
    return std::nullopt;
}

void make_private_file(const fs::path& file) { tighten(file, false); }

std::optional<std::string> make_private_tree(const fs::path& folder) {
    if (auto err = make_private_folder(folder)) return err;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        auto st = it->symlink_status(sec);
        if (sec || fs::is_symlink(st)) continue;
        tighten(it->path(), fs::is_directory(st));
    }
    return std::nullopt;
}

}  // namespace kestrium
