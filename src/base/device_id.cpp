/*
 * Hashes the machine's id together with the application identifier into one hex text.
 * device_identifier does this on its first call and keeps the result for the life of the process,
 * so a later change of the id files or the host name shows only after a restart.
 */
#include "base/device_id.h"

#include "base/settings.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

namespace kestrium {
namespace {

// Gives an empty string when the file cannot be opened, is empty or has a blank first line;
// machine_id then tries its next source.
std::string trimmed_first_line(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    auto last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

std::string machine_id() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (auto id = trimmed_first_line(path); !id.empty()) return id;
    }
    // The zeroed buffer is offered less its last byte, so the name ends in a zero even if it fills
    // all the space given.
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) == 0 && host[0] != '\0') return std::string("host:") + host.data();
    return "unknown-machine";
}

}  // namespace

std::string sha256_hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string device_identifier_from(std::string_view machine_id, std::string_view identifier) {
    std::string material(machine_id);
    // Keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would give the same
    // hash.
    material.push_back('\n');
    material.append(identifier);
    return sha256_hex(material);
}

std::string device_identifier() {
    static const std::string id = device_identifier_from(machine_id(), settings().identifier);
    return id;
}

}  // namespace kestrium
