/*
 * Exercises the hashing of files the host has offered to a page, mostly through the real
 * `hash_offered_file` command. The usual path is a real file from Scratch, its size and time read
 * by page_facts_of, a request built by args_of, and call_hash running it against an OfferedFiles
 * list. Two outcomes are kept apart throughout: a null answer, which is a normal reply, and a
 * failed reply, which carries an error text. The later tests call digest_offered, facts_match and
 * OfferedFiles directly to pin down the rules beneath the command.
 */
#include "main/offered_files.h"
#include "main/dispatcher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace kestrium {
namespace {

namespace fs = std::filesystem;

// Owns one temporary folder for the length of a test; everything written below it goes when the
// object is destroyed.
class Scratch {
public:
    Scratch() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string of its own
        // rather than a literal.
        std::string tmpl = (fs::temp_directory_path() / "kestrium-offered-XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
    }
    ~Scratch() {
        // With an error_code a failed removal is ignored; the throwing form could end the whole
        // test run from inside a destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Creates missing parent folders, because ofstream does not. The stream is a temporary that
    // closes at the end of its statement, so the bytes are written out before the path is
    // returned. An existing file is overwritten under the same path, which the change tests rely
    // on.
    fs::path write(const std::string& rel, const std::string& bytes) const {
        fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// Sets the file's modification time (seconds and nanoseconds since the epoch).
void set_mtime(const fs::path& p, long long sec, long nsec) {
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time. A failed ASSERT here leaves only this helper, and the calling test runs
    // on.
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(sec), nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; value_or then lets
// the test go on with default facts instead of throwing.
FileFacts page_facts_of(const fs::path& p) {
    auto f = facts_of(p);
    EXPECT_TRUE(f.has_value());
    return f.value_or(FileFacts{});
}

// The command through the real table, as the page calls it.
Json call_hash(const std::shared_ptr<OfferedFiles>& offered, const Json& args, bool* failed = nullptr) {
    const CommandSpec* spec = find_command(command_table(), "hash_offered_file");
    EXPECT_NE(spec, nullptr);
    if (!spec) return "no command";
    HostServices host;
    host.offered_files = offered;
    // Starts as a text and not as null, since null is a valid answer: a command that never replied
    // must not look like one that answered null.
    Json got = "no reply";
    bool error = false;
    // 1 and 2 are the success and error callback numbers, and the reply comes back with one of
    // them. The lambda writes to locals that are read straight afterwards, so the reply has to
    // arrive before run_command returns.
    run_command(*spec, args, host, 1, 2, [&](std::uint32_t fn, const Json& v) {
        got = v;
        error = fn == 2;
    });
    if (failed) *failed = error;
    return got;
}

Json args_of(const std::string& name, const FileFacts& f) {
    return {{"name", name}, {"size", f.size}, {"lastModified", f.modified_ms}};
}

// Bytes that cross the read pieces unevenly: 9 MiB and 12,345 bytes.
std::string large_bytes() {
    std::string s(9 * 1048576 + 12345, '\0');
    // The digests expected below depend on this exact formula. Byte 1 is 131 and byte 2 is 262 &
    // 255 = 6. Without the shifted term the pattern would repeat every 256 bytes; with it, byte
    // 512 is 1 where byte 0 is 0.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xff);
    return s;
}

TEST(OfferedFiles, HashesAnOfferedFileToTheKnownDigests) {
    struct Case { const char* name; std::string bytes; const char* md5; const char* sha256; };
    const Case cases[] = {
        {"empty.png", "", "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc.jpg", "abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"large photo.png", large_bytes(), "927b075fe08353da8cc35692d4d16aa8",
         "d0a688cc91756256929c995abae80a541e25e32157341407365102a7e7865956"},
    };
    Scratch dir;
    auto offered = std::make_shared<OfferedFiles>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = dir.write(std::string("case/") + c.name, c.bytes);
        offered->offer(p);
        // Starts as true so that the check below passes only if call_hash really stored a result.
        bool failed = true;
        Json got = call_hash(offered, args_of(c.name, page_facts_of(p)), &failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(got, Json({{"md5", c.md5}, {"sha256", c.sha256}}));
    }
}

TEST(OfferedFiles, AnswersNullWhereTheHostCannotVouchForTheFile) {
    Scratch dir;
    const fs::path photo = dir.write("drop/photo.jpg", "the dropped bytes");
    set_mtime(photo, 1765000000, 123456789);
    const FileFacts facts = page_facts_of(photo);
    // 1765000000 s and 123456789 ns come to 1765000000123 ms; the cases below are built around
    // that remainder of 123.
    ASSERT_EQ(facts.modified_ms, 1765000000123);
    // Not offered: the same name, size and time in another folder.
    dir.write("elsewhere/photo.jpg", "the dropped bytes");
    // Gives both photos equal name, size and time, so when both are offered nothing in the request
    // can tell which one is meant.
    set_mtime(dir.root() / "elsewhere/photo.jpg", 1765000000, 123456789);
    const fs::path never = dir.write("secret/notes.txt", "not for the page");

    struct Case {
        const char* label;
        Json args;
        std::function<void(OfferedFiles&)> offer;
    };
    // The disk time ends in 123 ms. "Another time" asks for 124, which is neither equal nor a
    // whole second; "another second" is a whole second, but the disk time cut to the second is
    // 1765000000000.
    const Case cases[] = {
        {"nothing offered", args_of("photo.jpg", facts), [](OfferedFiles&) {}},
        {"an unknown name", args_of("other.jpg", facts), [&](OfferedFiles& o) { o.offer(photo); }},
        {"a path never offered, by its name", args_of("notes.txt", page_facts_of(never)), [&](OfferedFiles& o) { o.offer(photo); }},
        {"a name with folders", args_of("../secret/notes.txt", page_facts_of(never)), [&](OfferedFiles& o) { o.offer(photo); }},
        {"a whole path as the name", args_of(never.string(), page_facts_of(never)), [&](OfferedFiles& o) { o.offer(photo); }},
        {"another size", args_of("photo.jpg", FileFacts{facts.size + 1, facts.modified_ms}), [&](OfferedFiles& o) { o.offer(photo); }},
        {"another time", args_of("photo.jpg", FileFacts{facts.size, facts.modified_ms + 1}), [&](OfferedFiles& o) { o.offer(photo); }},
        {"another second", args_of("photo.jpg", FileFacts{facts.size, 1765000001000}), [&](OfferedFiles& o) { o.offer(photo); }},
        {"two offered files alike", args_of("photo.jpg", facts),
         [&](OfferedFiles& o) {
             o.offer(photo);
             o.offer(dir.root() / "elsewhere/photo.jpg");
         }},
        {"a relative path offered", args_of("photo.jpg", facts), [&](OfferedFiles& o) { o.offer("drop/photo.jpg"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new list for each case, so that no path offered by an earlier case can answer a later
        // one.
        auto offered = std::make_shared<OfferedFiles>();
        c.offer(*offered);
        bool failed = true;
        EXPECT_EQ(call_hash(offered, c.args, &failed), Json(nullptr));
        EXPECT_FALSE(failed);
    }
    bool failed = true;
    EXPECT_EQ(call_hash(nullptr, args_of("photo.jpg", facts), &failed), Json(nullptr)) << "a host without a window";
}

TEST(OfferedFiles, AFileChangedAfterItWasOfferedIsLeftToThePage) {
    Scratch dir;
    const fs::path photo = dir.write("photo.png", "first bytes");
    set_mtime(photo, 1765000000, 500000000);
    auto offered = std::make_shared<OfferedFiles>();
    offered->offer(photo);
    const FileFacts facts = page_facts_of(photo);
    // Shows that the request works while the file is unchanged, so the nulls that follow come from
    // the changes. The stages build on each other and reuse these first facts, so their order
    // matters.
    ASSERT_TRUE(call_hash(offered, args_of("photo.png", facts)).is_object());

    // Rewritten in place with bytes of the same length: the time tells.
    dir.write("photo.png", "other bytes");
    EXPECT_EQ(call_hash(offered, args_of("photo.png", facts)), Json(nullptr));
    // Even with its old time put back, the size tells when it grew.
    dir.write("photo.png", "longer other bytes");
    // With the old time restored only the length differs: 18 bytes now against 11 when the facts
    // were taken.
    set_mtime(photo, 1765000000, 500000000);
    EXPECT_EQ(call_hash(offered, args_of("photo.png", facts)), Json(nullptr));
    // Removed.
    fs::remove(photo);
    EXPECT_EQ(call_hash(offered, args_of("photo.png", facts)), Json(nullptr));
    // Replaced by a folder of that name.
    fs::create_directory(photo);
    EXPECT_EQ(call_hash(offered, args_of("photo.png", facts)), Json(nullptr));
}

TEST(OfferedFiles, DigestRefusesAFileThatNoLongerMatchesWhatThePageHolds) {
    Scratch dir;
    const fs::path p = dir.write("a.jpg", std::string(10000, 'x'));
    const FileFacts facts = page_facts_of(p);
    EXPECT_TRUE(std::holds_alternative<FileDigests>(digest_offered(p, facts)));
    // digest_offered compares the facts itself, apart from the lookup by name: 9,999 bytes are
    // claimed for a file of 10,000.
    EXPECT_EQ(std::get<std::string>(digest_offered(p, FileFacts{facts.size - 1, facts.modified_ms})),
              "the file changed since it was offered");
    EXPECT_EQ(std::get<std::string>(digest_offered(dir.root() / "gone.jpg", facts)), "the file cannot be opened");
}

TEST(OfferedFiles, PageTimesInWholeSecondsMatchTheDiskTimeCutToTheSecond) {
    struct Case { long long disk_ms; long long page_ms; bool match; };
    // A page time matches if it equals the disk time or equals it cut down to the second. So 100
    // ms against 123 ms fails, being neither. For -1500 the cut gives -2000, where plain integer
    // division would give -1000.
    const Case cases[] = {
        {1765000000123, 1765000000123, true},
        {1765000000123, 1765000000000, true},
        {1765000000123, 1765000001000, false},
        {1765000000123, 1765000000100, false},
        {1765000000000, 1765000000000, true},
        {-1500, -2000, true},  // before 1970: cut towards the earlier second
        {-1500, -1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.disk_ms) + " " + std::to_string(c.page_ms));
        // The page's facts come first and the disk's second; the order matters because only the
        // disk time is cut. The equal size of 5 leaves the time to decide.
        EXPECT_EQ(facts_match(FileFacts{5, c.page_ms}, FileFacts{5, c.disk_ms}), c.match);
    }
}

TEST(OfferedFiles, KeepsTheMostRecentPathsOnce) {
    // Room for two paths. Offering /a again moves it to the front instead of adding a second
    // entry, so /c then pushes out /b. Had the repeat been ignored, /a would have been the one to
    // go.
    OfferedFiles offered(2);
    offered.offer("/a/x.jpg");
    offered.offer("/b/x.jpg");
    offered.offer("/a/x.jpg");
    EXPECT_EQ(offered.named("x.jpg"), (std::vector<fs::path>{"/a/x.jpg", "/b/x.jpg"}));
    offered.offer("/c/y.jpg");
    EXPECT_EQ(offered.named("x.jpg"), (std::vector<fs::path>{"/a/x.jpg"}));
    EXPECT_TRUE(offered.named("").empty());
}

TEST(OfferedFiles, ArgumentsAreCheckedBeforeTheBodyRuns) {
    struct Case { Json args; std::string error; };
    // 1e300 has no fraction but lies far beyond a 64-bit integer, so it is refused with the same
    // text as a wrong type.
    const Case cases[] = {
        {{{"size", 1}, {"lastModified", 1}}, "invalid args `name` for command `hash_offered_file`: command hash_offered_file missing required key name"},
        {{{"name", "a.jpg"}, {"size", -1}, {"lastModified", 1}}, "invalid args `size` for command `hash_offered_file`: a size is a whole number"},
        {{{"name", "a.jpg"}, {"size", 1.5}, {"lastModified", 1}}, "invalid args `size` for command `hash_offered_file`: a size is a whole number"},
        {{{"name", "a.jpg"}, {"size", "1"}, {"lastModified", 1}}, "invalid args `size` for command `hash_offered_file`: a size is a whole number"},
        {{{"name", "a.jpg"}, {"size", 1}, {"lastModified", nullptr}},
         "invalid args `lastModified` for command `hash_offered_file`: a modification time is a whole number"},
        {{{"name", "a.jpg"}, {"size", 1}, {"lastModified", 1e300}},
         "invalid args `lastModified` for command `hash_offered_file`: a modification time is a whole number"},
    };
    // The list stays empty: arguments that got past the checks would be answered with null, not
    // with an error, as the last call shows.
    auto offered = std::make_shared<OfferedFiles>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        bool failed = false;
        EXPECT_EQ(call_hash(offered, c.args, &failed), Json(c.error));
        EXPECT_TRUE(failed);
    }
    // Numbers written as floats (as a page's JSON may) are whole numbers still.
    EXPECT_EQ(call_hash(offered, {{"name", "a.jpg"}, {"size", 3.0}, {"lastModified", 1765000000123.0}}), Json(nullptr));
}

}  // namespace
}  // namespace kestrium
