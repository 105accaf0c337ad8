// Build tool: compresses every file below the given roots into one blob and
// writes the C++ table that points into it.
//
//   embed_assets --name NAME --out-cpp F.cpp --out-bin F.bin [--quality Q]
//                [--cache DIR] PREFIX=DIR...
//
// The blob is pulled in with .incbin so tens of megabytes compile in no time
// (an array literal of that size takes minutes). Compressed contents are
// cached by content hash, so a rebuild only compresses files that changed.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, p);
}

std::string sha256(const std::string& data) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), d, &n, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(d), n);
}

std::string hex(const std::string& bytes) {
    static const char* h = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(h[c >> 4]);
        out.push_back(h[c & 15]);
    }
    return out;
}

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Inline <script> elements (no src attribute): their bodies, exactly as the
// page carries them, which is what the browser hashes.
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> out;
    const std::string low = lower(html);
    std::size_t pos = 0;
    while ((pos = low.find("<script", pos)) != std::string::npos) {
        std::size_t tag_end = low.find('>', pos);
        if (tag_end == std::string::npos) break;
        std::string attrs = low.substr(pos + 7, tag_end - pos - 7);
        std::size_t close = low.find("</script", tag_end);
        if (close == std::string::npos) break;
        bool has_src = false;
        for (std::size_t a = attrs.find("src"); a != std::string::npos; a = attrs.find("src", a + 1)) {
            bool starts = a == 0 || std::isspace(static_cast<unsigned char>(attrs[a - 1]));
            std::size_t after = attrs.find_first_not_of(" \t\r\n", a + 3);
            if (starts && after != std::string::npos && attrs[after] == '=') has_src = true;
        }
        if (!has_src && (attrs.empty() || std::isspace(static_cast<unsigned char>(attrs[0])))) {
            std::string body = html.substr(tag_end + 1, close - tag_end - 1);
            if (!body.empty()) out.push_back(body);
        }
        pos = close + 8;
    }
    return out;
}

std::string compress(const std::string& data, int quality) {
    std::size_t cap = BrotliEncoderMaxCompressedSize(data.size());
    if (cap == 0) cap = data.size() + 1024;
    std::string out(cap, '\0');
    std::size_t size = cap;
    int lgwin = data.size() > (1u << 22) ? 24 : BROTLI_DEFAULT_WINDOW;
    if (!BrotliEncoderCompress(quality, lgwin, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

std::string cpp_string(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f || c == '?') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

struct Content {
    std::string digest;
    fs::path source;
    std::size_t original_size = 0;
    std::string compressed;
};

struct Entry {
    std::string key;
    std::size_t content = 0;
    std::vector<std::string> hashes;
};

}  // namespace

int main(int argc, char** argv) {
    std::string name, out_cpp, out_bin, cache;
    int quality = 9;
    std::vector<std::pair<std::string, fs::path>> roots;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error("missing value after " + a);
            return argv[++i];
        };
        if (a == "--name") name = next();
        else if (a == "--out-cpp") out_cpp = next();
        else if (a == "--out-bin") out_bin = next();
        else if (a == "--quality") quality = std::stoi(next());
        else if (a == "--cache") cache = next();
        else if (auto eq = a.find('='); eq != std::string::npos) roots.emplace_back(a.substr(0, eq), a.substr(eq + 1));
        else {
            std::cerr << "embed_assets: unknown argument " << a << "\n";
            return 2;
        }
    }
    if (name.empty() || out_cpp.empty() || out_bin.empty()) {
        std::cerr << "embed_assets: --name, --out-cpp and --out-bin are required\n";
        return 2;
    }
    try {
        std::vector<Content> contents;
        std::map<std::string, std::size_t> by_digest;
        std::map<std::string, Entry> entries;  // sorted by key
        for (const auto& [prefix, dir] : roots) {
            if (!fs::is_directory(dir)) continue;  // a folder not built yet embeds nothing
            std::vector<fs::path> files;
            for (const auto& f : fs::recursive_directory_iterator(dir, fs::directory_options::follow_directory_symlink)) {
                if (f.is_regular_file()) files.push_back(f.path());
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                std::string key = prefix + "/" + fs::relative(file, dir).generic_string();
                if (entries.count(key)) {
                    std::cerr << "embed_assets: " << key << " appears twice; keeping the first\n";
                    continue;
                }
                std::string data = read_file(file);
                std::string digest = sha256(data);
                auto [it, fresh] = by_digest.emplace(digest, contents.size());
                if (fresh) contents.push_back({digest, file, data.size(), {}});
                Entry e{key, it->second, {}};
                if (key.size() > 5 && key.compare(key.size() - 5, 5, ".html") == 0) {
                    for (const auto& script : inline_scripts(data)) e.hashes.push_back("sha256-" + base64(sha256(script)));
                }
                entries.emplace(key, std::move(e));
            }
        }

        // Compress the distinct contents in parallel, reusing cached results.
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::mutex error_lock;
        std::string error;
        // A first build compresses for a minute or more: say how far it got every few seconds.
        auto last_report = std::chrono::steady_clock::now();
        auto report = [&] {
            std::size_t finished = ++done;
            std::lock_guard lock(error_lock);
            auto now = std::chrono::steady_clock::now();
            if (now - last_report < std::chrono::seconds(5)) return;
            last_report = now;
            std::cout << "embed_assets: " << finished << " of " << contents.size() << " contents compressed" << std::endl;
        };
        auto work = [&] {
            for (std::size_t i; (i = next++) < contents.size();) {
                try {
                    Content& c = contents[i];
                    fs::path cached;
                    if (!cache.empty()) {
                        cached = fs::path(cache) / (hex(c.digest) + "-q" + std::to_string(quality) + ".br");
                        if (fs::exists(cached)) {
                            c.compressed = read_file(cached);
                            continue;
                        }
                    }
                    c.compressed = compress(read_file(c.source), quality);
                    if (!cached.empty()) write_file(cached, c.compressed);
                    report();
                } catch (const std::exception& e) {
                    std::lock_guard lock(error_lock);
                    error = e.what();
                }
            }
        };
        std::vector<std::thread> pool;
        unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        for (unsigned t = 0; t < n; ++t) pool.emplace_back(work);
        for (auto& t : pool) t.join();
        if (!error.empty()) throw std::runtime_error(error);

        std::string blob;
        std::vector<std::size_t> offsets;
        for (const auto& c : contents) {
            offsets.push_back(blob.size());
            blob += c.compressed;
        }
        if (blob.empty()) blob.push_back('\0');  // .incbin of an empty file gives no symbol address issues
        write_file(out_bin, blob);

        const std::string sym = "kestrium_asset_blob_" + name;
        std::ostringstream cpp;
        cpp << "// Generated by embed_assets; do not edit.\n"
            << "#include \"main/asset_table.h\"\n\n"
            << "__asm__(\".section .rodata\\n\\t.balign 16\\n\\t.global " << sym << "\\n" << sym << ":\\n\\t.incbin \\\"" << fs::absolute(out_bin).string() << "\\\"\\n\\t.previous\\n\");\n"
            << "extern \"C\" const unsigned char " << sym << "[];\n\n"
            << "namespace kestrium {\nnamespace {\n\n";
        std::size_t hash_set = 0;
        std::vector<std::string> hash_names(entries.size());
        std::size_t idx = 0;
        for (const auto& [key, e] : entries) {
            if (!e.hashes.empty()) {
                hash_names[idx] = "kHashes" + std::to_string(hash_set++);
                cpp << "constexpr std::string_view " << hash_names[idx] << "[] = {";
                for (const auto& h : e.hashes) cpp << cpp_string(h) << ", ";
                cpp << "};\n";
            }
            ++idx;
        }
        cpp << "\nconst StoredContent kContents[] = {\n";
        for (std::size_t i = 0; i < contents.size(); ++i) {
            cpp << "    {" << sym << " + " << offsets[i] << ", " << contents[i].compressed.size() << ", "
                << contents[i].original_size << "},\n";
        }
        if (contents.empty()) cpp << "    {nullptr, 0, 0},\n";
        cpp << "};\n\nconst AssetEntry kEntries[] = {\n";
        idx = 0;
        for (const auto& [key, e] : entries) {
            cpp << "    {" << cpp_string(key) << ", " << e.content << ", ";
            if (hash_names[idx].empty()) cpp << "{}";
            else cpp << hash_names[idx];
            cpp << "},\n";
            ++idx;
        }
        if (entries.empty()) cpp << "    {\"\", 0, {}},\n";
        cpp << "};\n\n}  // namespace\n\n"
            << "const AssetTable& " << name << "() {\n"
            << "    static const AssetTable table{std::span<const AssetEntry>(kEntries, " << entries.size() << "), "
            << "std::span<const StoredContent>(kContents, " << contents.size() << ")};\n"
            << "    return table;\n}\n\n}  // namespace kestrium\n";
        write_file(out_cpp, cpp.str());

        std::size_t original = 0;
        for (const auto& c : contents) original += c.original_size;
        std::cout << "embed_assets: " << name << ": " << entries.size() << " keys, " << contents.size()
                  << " stored contents, " << original << " bytes -> " << blob.size() << " compressed\n";
    } catch (const std::exception& e) {
        std::cerr << "embed_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
