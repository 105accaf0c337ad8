/*
 * Exercises verify_minisign with signatures made in the process and with files written by the
 * minisign tool. The key and signature helpers wrap whole minisign files in base64, and unbase64
 * takes that wrapping off where a test needs the plain text or wants to change it. Accepted input
 * has to give nullopt, and each refusal its exact reason, so rewording a message breaks these
 * tests. The tool test guards against the helpers and the verifier agreeing on a format that the
 * real tool doesn't use.
 */
#include "online/update/minisign.h"

#include "online/update/tests/test_package.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kestrium::update::testing {
namespace {

std::optional<std::string> verify(const Bytes& data, const std::string& sig, const std::string& key) {
    return verify_minisign(data, sig, key);
}

// Base64 turns four characters into at most three bytes, so a buffer as long as the input is large
// enough. It is then cut to the decoded length.
std::string unbase64(const std::string& s) {
    std::string out(s.size(), '\0');
    size_t len = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), s.data(), s.size(), nullptr, &len,
                      nullptr, sodium_base64_VARIANT_ORIGINAL);
    out.resize(len);
    return out;
}

TEST(Minisign, AcceptsBothSignatureFormsInEitherWrapping) {
    KeyPair key = make_key_pair();
    Bytes data = to_bytes("package bytes");
    // The two forms sign different things: the prehashed one a digest of the data, the other the
    // data itself.
    for (bool prehashed : {true, false}) {
        std::string sig = sign(key, data, prehashed);
        EXPECT_EQ(verify(data, sig, key.public_key), std::nullopt) << prehashed;
        // The files themselves, unwrapped, are read too.
        EXPECT_EQ(verify(data, unbase64(sig), unbase64(key.public_key)), std::nullopt) << prehashed;
    }
    // The bare key line (as minisign -P takes it).
    std::string pub_file = unbase64(key.public_key);
    // The key file is a comment line followed by the key line, so everything after the first
    // newline is the bare key.
    std::string key_line = pub_file.substr(pub_file.find('\n') + 1);
    EXPECT_EQ(verify(data, sign(key, data), key_line), std::nullopt);
    // The public key is 152 characters of base64, like the build setting.
    EXPECT_EQ(key.public_key.size(), 152u);
}

TEST(Minisign, RefusesEveryMismatch) {
    KeyPair key = make_key_pair(), other = make_key_pair();
    Bytes data = to_bytes("package bytes");
    std::string good = sign(key, data);
    Bytes tampered = to_bytes("package byteS");

    // A different key pair, but the signature relabelled with our key id.
    KeyPair forged = other;
    // With the id copied, a check of key ids alone would pass, so this case has to be refused by
    // the signature itself.
    forged.key_id = key.key_id;

    std::string sig_file = unbase64(good);
    std::string altered_comment = sig_file;
    // Only the comment changes, and the signature over the package stays valid, so the refusal has
    // to come from the second signature, which covers the comment.
    altered_comment.replace(altered_comment.find("timestamp:"), 10, "timestamp!");

    struct Case {
        const char* what;
        Bytes data;
        std::string signature;
        std::string key;
        std::string reason;
    } cases[] = {
        {"tampered data", tampered, good, key.public_key, "the signature does not match the package"},
        {"forged with another key", data, sign(forged, data), key.public_key, "the signature does not match the package"},
        {"other key id", data, sign(other, data), key.public_key, "the signature was not made with the update key"},
        {"altered trusted comment", data, altered_comment, key.public_key, "the signature's trusted comment was altered"},
        {"empty signature", data, "", key.public_key, "the package has no signature"},
        {"blank signature", data, "  \n", key.public_key, "the package has no signature"},
        {"not base64", data, "%%%", key.public_key, "the signature is malformed"},
        {"truncated file", data, base64(sig_file.substr(0, sig_file.size() / 2)), key.public_key, "the signature is malformed"},
        {"no key configured", data, good, "", "no update public key is configured"},
        {"malformed key", data, good, "RWQ=", "the update public key is malformed"},
    };
    // An empty optional never equals a string, so a case that is wrongly accepted fails here too.
    for (const auto& c : cases) EXPECT_EQ(verify(c.data, c.signature, c.key), c.reason) << c.what;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The minisign tool's own files, as a release would be signed.
TEST(Minisign, VerifiesWhatTheMinisignToolSigns) {
    if (std::system("command -v minisign >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign tool not installed";
    ScratchDir dir;
    std::string d = dir.path().string();
    std::string pkg = d + "/update.zip";
    { std::ofstream(pkg, std::ios::binary) << "zip bytes\n"; }
    // -W makes a key without a password, so nothing prompts. The first signature goes to
    // update.zip.minisig, and -x sends the -l one to a file of its own, so it doesn't replace the
    // first. The && chain makes any failing step fail the whole command.
    std::string cmd = "cd '" + d + "' && minisign -G -W -p key.pub -s key.sec >/dev/null 2>&1 && " +
                      "minisign -S -s key.sec -m update.zip -t 'release 2.0.0' >/dev/null 2>&1 && " +
                      "minisign -S -l -s key.sec -m update.zip -x legacy.sig >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string pub = base64(slurp(d + "/key.pub"));
    Bytes data = to_bytes(slurp(pkg));
    EXPECT_EQ(verify(data, base64(slurp(pkg + ".minisig")), pub), std::nullopt);
    EXPECT_EQ(verify(data, base64(slurp(d + "/legacy.sig")), pub), std::nullopt);
    // The genuine signature and key are used with other bytes, so only the package differs from
    // the accepted case.
    EXPECT_EQ(verify(to_bytes("zip bytes!\n"), base64(slurp(pkg + ".minisig")), pub),
              "the signature does not match the package");
}

}  // namespace
}  // namespace kestrium::update::testing
