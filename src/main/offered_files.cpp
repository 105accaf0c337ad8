/*
 * Remembers the paths the user offered to the window and computes MD5 and SHA-256 of the one that
 * fits what the page knows of its file. hash_offered_file turns the arguments into FileFacts,
 * find_offered narrows the remembered paths by name and a fresh stat, and digest_offered reads the
 * file that is left. Failures travel up as texts in a variant, and hash_offered_file turns them
 * into a null result. The path list is the shared state; its mutex is held while the list is
 * changed or copied, not during file access.
 */
#include "main/offered_files.h"

#include <openssl/evp.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace kestrium {
namespace {

// Pieces this large keep the system calls few; both digests take each piece
// while it is hot in the cache.
constexpr std::size_t kReadPiece = 4 * 1024 * 1024;

// Frees the context on each early return of digest_offered.
struct DigestDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

// Owns one descriptor for the length of a scope. A failed open leaves -1, which the caller has to
// test through fd() and the destructor skips.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Directories, pipes and devices yield nullopt, so a FileFacts from here describes a regular file.
std::optional<FileFacts> facts_of_stat(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    FileFacts f;
    f.size = static_cast<std::uint64_t>(st.st_size);
    // Nanoseconds are cut to whole milliseconds: 5 s and 123999999 ns give 5123.
    f.modified_ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return f;
}

// Two digits per byte, high half first: 0xAF becomes "af".
std::string hex_of(const unsigned char* bytes, unsigned length) {
    static const char digits[] = "0123456789abcdef";
    std::string out(length * 2, '0');
    for (unsigned i = 0; i < length; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

// Returns an error text, or nullopt when the value is acceptable: 5 and 5.0 pass, 5.5 and "5" do
// not, and -5 passes when allow_negative is set.
std::optional<std::string> whole_number(const Json& value, bool allow_negative, const char* what) {
    if (value.is_number_unsigned()) return std::nullopt;
    if (value.is_number_integer() && (allow_negative || value.get<long long>() >= 0)) return std::nullopt;
    // JavaScript numbers arrive as floats when they are written so (1.7e12).
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d == static_cast<double>(static_cast<long long>(d)) && (allow_negative || d >= 0) && d < 9.0e15 && d > -9.0e15)
            return std::nullopt;
    }
    return std::string(what) + " is a whole number";
}

// Expects a value that whole_number has accepted; a float is then already whole, so the cast loses
// nothing.
long long whole_of(const Json& value) {
    if (value.is_number_float()) return static_cast<long long>(value.get<double>());
    // Capped at 2^62, so the conversion to a signed type cannot come out negative.
    if (value.is_number_unsigned()) return static_cast<long long>(std::min<unsigned long long>(value.get<unsigned long long>(), 1ull << 62));
    return value.get<long long>();
}

}  // namespace

// Empty and relative paths are ignored. Removing an equal path first keeps the list free of
// duplicates, which find_offered would otherwise count as two candidates.
void OfferedFiles::offer(const std::filesystem::path& path) {
    if (path.empty() || !path.is_absolute()) return;
    std::lock_guard lock(mutex_);
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    paths_.push_front(path);
    while (paths_.size() > capacity_) paths_.pop_back();
}

// Returns copies, so the caller can stat the files after the lock is released.
std::vector<std::filesystem::path> OfferedFiles::named(std::string_view name) const {
    std::vector<std::filesystem::path> out;
    if (name.empty()) return out;
    std::lock_guard lock(mutex_);
    for (const auto& p : paths_)
        if (p.filename().native() == name) out.push_back(p);
    return out;
}

std::optional<FileFacts> facts_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return facts_of_stat(st);
}

bool facts_match(const FileFacts& page, const FileFacts& disk) {
    if (page.size != disk.size) return false;
    if (page.modified_ms == disk.modified_ms) return true;
    // Whole seconds (a multiple of 1000 that is the disk time cut to the second).
    const std::int64_t second = disk.modified_ms - ((disk.modified_ms % 1000) + 1000) % 1000;
    // The remainder above is made non-negative, so times before 1970 round down too: 5123 gives
    // 5000 and -1500 gives -2000.
    return page.modified_ms % 1000 == 0 && page.modified_ms == second;
}

// Works on one descriptor throughout, so the facts checked and the bytes hashed belong to the same
// file even if the path is pointed elsewhere meanwhile.
std::variant<FileDigests, std::string> digest_offered(const std::filesystem::path& path, const FileFacts& expected) {
    OpenFile file(path);
    if (file.fd() < 0) return std::string("the file cannot be opened");
    struct stat before {};
    if (::fstat(file.fd(), &before) != 0) return std::string("the file cannot be read");
    auto facts = facts_of_stat(before);
    if (!facts) return std::string("not a regular file");
    if (!facts_match(expected, *facts)) return std::string("the file changed since it was offered");
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

    Digest md5(EVP_MD_CTX_new()), sha256(EVP_MD_CTX_new());
    if (!md5 || !sha256 || EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestInit_ex(sha256.get(), EVP_sha256(), nullptr) != 1)
        return std::string("the digests cannot start");
    std::vector<unsigned char> piece(kReadPiece);
    std::uint64_t done = 0;
    for (;;) {
        const ssize_t got = ::read(file.fd(), piece.data(), piece.size());
        if (got < 0) {
            // A signal interrupted the read before it delivered anything; try again.
            if (errno == EINTR) continue;
            return std::string("the file cannot be read");
        }
        if (got == 0) break;
        done += static_cast<std::uint64_t>(got);
        // Stops early on a file that keeps growing, instead of following it to its end.
        if (done > facts->size) return std::string("the file changed while it was read");
        EVP_DigestUpdate(md5.get(), piece.data(), static_cast<std::size_t>(got));
        EVP_DigestUpdate(sha256.get(), piece.data(), static_cast<std::size_t>(got));
    }
    // Fewer bytes than the first fstat reported: the file was cut short.
    if (done != facts->size) return std::string("the file changed while it was read");
    // Written to while it was read (the same size, a new time), or replaced.
    struct stat after {};
    // Compared to the nanosecond, finer than facts_match, which accepts a time in whole seconds.
    if (::fstat(file.fd(), &after) != 0 || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec || after.st_size != before.st_size)
        return std::string("the file changed while it was read");
    struct stat now {};
    // A different inode or device means the path now names another file, which the descriptor
    // alone would not show.
    if (::stat(path.c_str(), &now) != 0 || now.st_ino != before.st_ino || now.st_dev != before.st_dev)
        return std::string("the file changed while it was read");

    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    FileDigests digests;
    // Sets length to the digest's size: 16 bytes here and 32 for SHA-256, hence 32 and 64 hex
    // digits.
    EVP_DigestFinal_ex(md5.get(), out, &length);
    digests.md5 = hex_of(out, length);
    EVP_DigestFinal_ex(sha256.get(), out, &length);
    digests.sha256 = hex_of(out, length);
    return digests;
}

std::variant<std::filesystem::path, std::string> find_offered(const OfferedFiles& offered, std::string_view name,
                                                              const FileFacts& facts) {
    std::vector<std::filesystem::path> fits;
    for (const auto& path : offered.named(name)) {
        // Stats the file again at each request, so a file deleted or altered since it was offered
        // drops out.
        auto disk = facts_of(path);
        if (disk && facts_match(facts, *disk)) fits.push_back(path);
    }
    if (fits.empty()) return std::string("no offered file has that name, size and time");
    // Two offered files alike in all three: the page's could be either.
    if (fits.size() > 1) return std::string("more than one offered file has that name, size and time");
    return fits.front();
}

std::optional<std::string> check_size_argument(const Json& value) { return whole_number(value, false, "a size"); }
std::optional<std::string> check_modified_argument(const Json& value) {
    return whole_number(value, true, "a modification time");
}

// Each refusal is a success with null rather than an error, which tells the page to hash its own
// bytes.
Outcome hash_offered_file(const Args& args, const HostServices& host) {
    if (!host.offered_files) return Outcome::success(nullptr);
    FileFacts facts;
    facts.size = static_cast<std::uint64_t>(whole_of(args.raw("size")));
    facts.modified_ms = whole_of(args.raw("lastModified"));
    auto found = find_offered(*host.offered_files, args.text("name"), facts);
    if (std::holds_alternative<std::string>(found)) return Outcome::success(nullptr);
    const auto start = std::chrono::steady_clock::now();
    auto digests = digest_offered(std::get<std::filesystem::path>(found), facts);
    if (std::holds_alternative<std::string>(digests)) return Outcome::success(nullptr);
    const auto& d = std::get<FileDigests>(digests);
    // Neither the name nor the path: the log says only that the host read it.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::fprintf(stderr, "kestrium: hashed an offered file of %llu bytes in %lld ms\n",
                 static_cast<unsigned long long>(facts.size), static_cast<long long>(ms.count()));
    Json out;
    out["md5"] = d.md5;
    out["sha256"] = d.sha256;
    return Outcome::success(std::move(out));
}

}  // namespace kestrium
