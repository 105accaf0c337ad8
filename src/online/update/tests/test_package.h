// Builders for test update packages: zip archives written entry by entry
// with any compression method, minisign key pairs and signatures made on the
// spot (no key is ever stored), marker installers and a scratch folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrium::update::testing {

using Bytes = std::vector<unsigned char>;

enum class Method : std::uint16_t {
    Store = 0,
    Deflate = 8,
    Deflate64 = 9,
    Bzip2 = 12,
    Lzma = 14,
    Zstd = 93,
    Xz = 95,
};

struct ZipEntry {
    std::string name;
    std::string data;            // file contents, or the target of a symbolic link
    Method method = Method::Deflate;
    std::uint32_t mode = 0100644;  // Unix mode incl. file type (S_IFLNK for links)
    bool corrupt_crc = false;
};

Bytes make_zip(const std::vector<ZipEntry>& entries);

// A shell script named like an .exe: writes its arguments and working
// directory, one per line, to `marker`.
ZipEntry marker_installer(const std::string& name, const std::filesystem::path& marker);

struct KeyPair {
    std::string public_key;  // base64 of the minisign public key file (as the build setting holds it)
    Bytes secret;            // libsodium Ed25519 secret key
    Bytes key_id;            // 8 bytes
};

KeyPair make_key_pair();

// base64 of a minisign signature file over `data`; prehashed = the BLAKE2b form.
// The default trusted comment names the release 2.0.0, as the maker signs it.
std::string sign(const KeyPair& key, const Bytes& data, bool prehashed = true,
                 const std::string& trusted_comment = "timestamp:1700000000\tfile:update.zip\tversion:2.0.0");

Bytes to_bytes(const std::string& s);
std::string base64(const std::string& s);

// A fresh folder under the system temporary directory, removed on destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Lines of a marker file; empty when it does not exist.
std::vector<std::string> read_lines(const std::filesystem::path& file);

// Waits for an installer started by the code under test.
bool wait_for_exit(pid_t pid, int timeout_ms = 10000);
bool wait_for_file(const std::filesystem::path& file, int timeout_ms = 10000);

}  // namespace kestrium::update::testing
