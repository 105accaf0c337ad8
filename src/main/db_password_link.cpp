#include "main/db_password_link.h"

#include "db/app_data_dir.h"
#include "db/server_password.h"
#include "online/key_store.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace kestrium {
namespace {

// The key store keeps one secret per folder, encrypted under that folder's
// own key file; the server password has a folder of its own beside the AI
// key, so neither can be read as the other.
constexpr const char* kFolder = "db-server-login";

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

class KeyStorePassword final : public db::ServerPasswordStore {
public:
    std::optional<std::string> load() const override {
        auto dir = folder();
        if (!dir) return std::nullopt;
        return online::KeyStore(*dir).read_file_key();
    }

    std::optional<std::string> save(std::string_view password) const override {
        auto dir = folder();
        if (!dir) return "Failed to get app data directory";
        online::KeyStore store(*dir);
        std::vector<unsigned char> blob;
        if (auto r = store.encrypt_secret(password, blob); !r.ok) return r.error;
        std::string text(4 * ((blob.size() + 2) / 3), '\0');
        int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), blob.data(), static_cast<int>(blob.size()));
        text.resize(static_cast<std::size_t>(n));
        // Beside the file, then renamed over it: a reader never sees half a file.
        auto target = store.key_file();
        static std::atomic<unsigned> serial{0};
        auto temp = target;
        temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return errno_text(errno);
        bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
        int err = errno;
        ::close(fd);
        if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
            if (written) err = errno;
            ::unlink(temp.c_str());
            return errno_text(err);
        }
        return std::nullopt;
    }

    std::optional<std::string> clear() const override {
        auto dir = folder();
        if (!dir) return "Failed to get app data directory";
        auto r = online::KeyStore(*dir).clear();
        if (!r.ok) return r.error;
        return std::nullopt;
    }

private:
    static std::optional<std::filesystem::path> folder() {
        auto base = find_app_data_dir();
        if (!base.ok()) return std::nullopt;
        auto dir = base.path / kFolder;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return std::nullopt;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        return dir;
    }
};

}  // namespace

void link_db_password_to_key_store() {
    if (!db::server_password_store()) db::set_server_password_store(std::make_shared<KeyStorePassword>());
}

}  // namespace kestrium
