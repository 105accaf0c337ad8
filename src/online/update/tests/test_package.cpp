/*
 * Builds update packages, keys and signatures in memory and offers the scratch folders and waiting
 * helpers that the tests share. make_zip packs each entry with compress() and writes the zip
 * records byte by byte, which lets a test choose the method, the file mode or a wrong checksum.
 * make_key_pair has to run before sign(), since it sets up libsodium and supplies the secret key
 * and key id that go into the signature. marker_installer and the reading and waiting helpers
 * belong together: the script records how it was run, and the test polls for that record.
 */
#include "online/update/tests/test_package.h"

#include <bzlib.h>
#include <lzma.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace kestrium::update::testing {
namespace {

// Zip fields are little-endian, so the low byte goes first: 0x0800 is written as 00 08.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
// The low half goes first, so 0x04034b50 becomes 50 4b 03 04, which begins with the letters "PK".
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

Bytes raw_deflate(const std::string& data, int level) {
    z_stream z{};
    // Negative window bits ask zlib for a raw stream without its header and checksum, which is the
    // form zip stores.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case size, so a single call with Z_FINISH can complete the
    // stream. Anything short of Z_STREAM_END is an error.
    Bytes out(deflateBound(&z, data.size()) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = data.size();
    z.next_out = out.data();
    z.avail_out = out.size();
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes compress(const std::string& data, Method method) {
    switch (method) {
    case Method::Store:
        return Bytes(data.begin(), data.end());
    case Method::Deflate:
        return raw_deflate(data, 6);
    case Method::Deflate64:
        // Stored deflate blocks read the same under deflate64, so level 0
        // gives a valid deflate64 stream without a deflate64 encoder.
        return raw_deflate(data, 0);
    case Method::Bzip2: {
        // bzip2 asks for room of 1% more than the input plus 600 bytes. len goes in as the
        // capacity and comes back as the size used.
        unsigned int len = data.size() * 101 / 100 + 600;
        Bytes out(len);
        if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &len, const_cast<char*>(data.data()),
                                     data.size(), 9, 0, 0) != BZ_OK)
            throw std::runtime_error("bzip2");
        out.resize(len);
        return out;
    }
    case Method::Lzma: {
        // Zip's LZMA form: version (2 bytes), properties size (2), the 5
        // property bytes, then the raw stream with its end marker.
        lzma_options_lzma opt;
        lzma_lzma_preset(&opt, 6);
        lzma_stream s = LZMA_STREAM_INIT;
        if (lzma_alone_encoder(&s, &opt) != LZMA_OK) throw std::runtime_error("lzma_alone_encoder");
        Bytes alone(data.size() + data.size() / 2 + 1024);
        s.next_in = reinterpret_cast<const uint8_t*>(data.data());
        s.avail_in = data.size();
        s.next_out = alone.data();
        s.avail_out = alone.size();
        if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) throw std::runtime_error("lzma_code");
        alone.resize(s.total_out);
        lzma_end(&s);
        Bytes out = {9, 20, 5, 0};
        out.insert(out.end(), alone.begin(), alone.begin() + 5);
        // The encoder's header is 13 bytes: 5 of properties and 8 of uncompressed size. Zip keeps
        // that size in its own headers, so copying resumes at byte 13.
        out.insert(out.end(), alone.begin() + 13, alone.end());
        return out;
    }
    case Method::Xz: {
        Bytes out(lzma_stream_buffer_bound(data.size()));
        size_t pos = 0;
        if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                    data.size(), out.data(), &pos, out.size()) != LZMA_OK)
            throw std::runtime_error("xz");
        out.resize(pos);
        return out;
    }
    case Method::Zstd: {
        Bytes out(ZSTD_compressBound(data.size()));
        size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
        // ZSTD_compress returns either a size or an error code in the same value, so it must be
        // tested before it is used as a length.
        if (ZSTD_isError(n)) throw std::runtime_error("zstd");
        out.resize(n);
        return out;
    }
    }
    throw std::runtime_error("unknown method");
}

std::string b64(const unsigned char* data, size_t len) {
    // The macro counts the terminating NUL that libsodium writes: 3 bytes need 4 characters and
    // one more.
    std::string out(sodium_base64_ENCODED_LEN(len, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, len, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

}  // namespace

// Each pass appends a local header and its data to zip and a matching entry to central. The
// central directory can only follow the last file, so it is gathered apart and joined on at the
// end.
Bytes make_zip(const std::vector<ZipEntry>& entries) {
    Bytes zip, central;
    // DOS dates count years from 1980 in the bits from 9 up, with the month from bit 5 and the day
    // below: 46, 1 and 1 stand for 1 January 2026. The hour sits from bit 11, so the time is
    // 12:00. Fixed values keep the clock out of the archive.
    const std::uint16_t dos_time = (12 << 11), dos_date = ((2026 - 1980) << 9) | (1 << 5) | 1;
    for (const auto& e : entries) {
        Bytes packed = compress(e.data, e.method);
        // The checksum covers the unpacked data, not the compressed bytes.
        std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), e.data.size());
        // XOR with a non-zero value always changes the checksum. Both headers get the same wrong
        // value, so it shows only when compared with the unpacked data.
        if (e.corrupt_crc) crc ^= 0xdeadbeef;
        std::uint16_t flags = 0x0800;  // UTF-8 names
        if (e.method == Method::Lzma) flags |= 0x0002;  // stream ends with an end marker
        // The field is the zip version times ten: 2.0 is enough for stored and deflated entries,
        // and the other methods are marked as needing 6.3.
        std::uint16_t needed = (e.method == Method::Store || e.method == Method::Deflate) ? 20 : 63;
        // Taken before the local header is written, because the central entry has to point at the
        // start of that header.
        std::uint32_t offset = zip.size();

        put32(zip, 0x04034b50);
        put16(zip, needed);
        put16(zip, flags);
        put16(zip, static_cast<std::uint16_t>(e.method));
        put16(zip, dos_time);
        put16(zip, dos_date);
        put32(zip, crc);
        put32(zip, packed.size());
        put32(zip, e.data.size());
        put16(zip, e.name.size());
        put16(zip, 0);
        zip.insert(zip.end(), e.name.begin(), e.name.end());
        zip.insert(zip.end(), packed.begin(), packed.end());

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 63);  // made on Unix: the high half of the external attributes is the mode
        put16(central, needed);
        put16(central, flags);
        put16(central, static_cast<std::uint16_t>(e.method));
        put16(central, dos_time);
        put16(central, dos_date);
        put32(central, crc);
        put32(central, packed.size());
        put32(central, e.data.size());
        put16(central, e.name.size());
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The mode fills the upper 16 bits: 0100755 is 0x81ED, which gives 0x81ED0000.
        put32(central, e.mode << 16);
        put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    // Read before the directory is appended, so it is the offset at which the directory starts.
    std::uint32_t cd_offset = zip.size();
    zip.insert(zip.end(), central.begin(), central.end());
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    // The count is written twice, once for this disk and once for the whole archive, which are the
    // same in a single-part file.
    put16(zip, entries.size());
    put16(zip, entries.size());
    put32(zip, central.size());
    put32(zip, cd_offset);
    put16(zip, 0);
    return zip;
}

// Makes a shell script that writes its own path, each argument and its working directory, one to a
// line. The marker path stands between single quotes in the script, so it must not contain one.
ZipEntry marker_installer(const std::string& name, const std::filesystem::path& marker) {
    std::string m = marker.string();
    ZipEntry e;
    e.name = name;
    e.mode = 0100755;
    // Written beside the marker and renamed, so a waiting test never reads half a file.
    e.data = "#!/bin/sh\n{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; } > '" + m +
             ".tmp' && mv '" + m + ".tmp' '" + m + "'\n";
    return e;
}

KeyPair make_key_pair() {
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure and making several pairs is fine.
    if (sodium_init() < 0) throw std::runtime_error("sodium_init");
    KeyPair k;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    k.secret.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(pk, k.secret.data());
    k.key_id.resize(8);
    randombytes_buf(k.key_id.data(), 8);

    Bytes line = {'E', 'd'};
    line.insert(line.end(), k.key_id.begin(), k.key_id.end());
    line.insert(line.end(), pk, pk + sizeof pk);
    char hex_id[17];
    // The id is stored low byte first and printed as a number, so the bytes are taken from 7 down
    // to 0. Each call writes two digits and a NUL that the next one overwrites, and the last NUL
    // fills the 17th place.
    for (int i = 0; i < 8; ++i) std::snprintf(hex_id + 2 * i, 3, "%02X", k.key_id[7 - i]);
    std::string file = "untrusted comment: minisign public key " + std::string(hex_id) + "\n" +
                       b64(line.data(), line.size()) + "\n";
    k.public_key = base64(file);
    return k;
}

std::string sign(const KeyPair& key, const Bytes& data, bool prehashed, const std::string& trusted_comment) {
    unsigned char sig[crypto_sign_BYTES];
    if (prehashed) {
        // The prehashed form signs the 64-byte BLAKE2b digest. The length has to be the full one,
        // since a shorter digest is a different hash.
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, data.data(), data.size(), nullptr, 0);
        crypto_sign_detached(sig, nullptr, digest, sizeof digest, key.secret.data());
    } else {
        crypto_sign_detached(sig, nullptr, data.data(), data.size(), key.secret.data());
    }
    // The second letter tells the verifier which form was used: "ED" for the digest, "Ed" for the
    // data itself.
    Bytes line = {'E', static_cast<unsigned char>(prehashed ? 'D' : 'd')};
    line.insert(line.end(), key.key_id.begin(), key.key_id.end());
    line.insert(line.end(), sig, sig + sizeof sig);

    // The second signature covers the first one followed by the trusted comment, without the two
    // letters or the key id. This ties the comment to this one signature.
    Bytes global_msg(sig, sig + sizeof sig);
    global_msg.insert(global_msg.end(), trusted_comment.begin(), trusted_comment.end());
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, global_msg.data(), global_msg.size(), key.secret.data());

    std::string file = "untrusted comment: signature from minisign secret key\n" + b64(line.data(), line.size()) +
                       "\ntrusted comment: " + trusted_comment + "\n" + b64(global, sizeof global) + "\n";
    return base64(file);
}

Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string base64(const std::string& s) { return b64(reinterpret_cast<const unsigned char*>(s.data()), s.size()); }

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrium-update-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own buffer, and tmpl
    // holds the real name afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    // Links are resolved so that paths built from this one can match what a process reports as its
    // working directory.
    path_ = std::filesystem::canonical(tmpl);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

// A file that can't be opened gives an empty list, so callers should check the size or wait for
// the file before indexing.
std::vector<std::string> read_lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool wait_for_exit(pid_t pid, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        int status = 0;
        // A successful call also reaps the child, so waiting for the same pid again would run
        // until the timeout.
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool wait_for_file(const std::filesystem::path& file, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        // Existence is enough for a marker, as the script renames it into place when complete. A
        // timeout of 0 returns false without looking.
        if (std::filesystem::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace kestrium::update::testing
