/*
 * Keeps device registrations, watchlist entries and case files in one SQLite database and answers
 * each operation with a status and JSON. Registering yields a random secret whose SHA-256 hash
 * becomes the owner key; authenticate() turns the secret back into a Caller, and rows carry that
 * key in their owner column. Operations that write entries check the body first, then take mutex_,
 * look up the row's owner and write, so no other thread of this store gets between check and
 * write. Helpers such as owner_of, shared and over_quota take no lock themselves and need mutex_
 * held.
 */
#include "service/record_store.h"

#include "base/json_nesting.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>

namespace kestrium::service {
namespace {

// Run at every open. An existing table is left as it is, so a column added here would never reach
// an older database; later columns belong in kOwnerColumns. An entry's id is the primary key by
// itself, so two devices cannot both hold a row with the same id in one table.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS watchlist (
  id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  name TEXT NOT NULL,
  msisdns TEXT NOT NULL,
  imeis TEXT NOT NULL,
  notes TEXT NOT NULL,
  created_at TEXT NOT NULL,
  is_shared INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS investigation_files (
  id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  data TEXT NOT NULL,
  is_shared INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS devices (
  owner TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  created_at TEXT NOT NULL
);
)sql";

// Rows of databases made before registrations have no owner: no
// registration may change them (whoever registers first with an identifier
// is not thereby the one who stored them); shared ones stay readable.
constexpr const char* kOwnerColumns[] = {
    "ALTER TABLE watchlist ADD COLUMN owner TEXT",
    "ALTER TABLE investigation_files ADD COLUMN owner TEXT",
    // Where a registration came from (its address's share) and when it was
    // last used (registrations never used expire). Times in Unix seconds.
    "ALTER TABLE devices ADD COLUMN address TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE devices ADD COLUMN created_s INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE devices ADD COLUMN used_s INTEGER",
    "CREATE INDEX IF NOT EXISTS devices_address ON devices (address, created_s)",
};

// These times are stored and compared after a restart, so they come from the wall clock; a steady
// clock may begin anew at each boot.
long long unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

const char* kNotOwner = "Not allowed: this entry belongs to another device";

// Another device's private entry answers as a missing one does: the answer
// must not tell which identifiers others use.
Reply not_found() { return error_reply(404, "Not found"); }

// One prepared statement; values are always bound, never spliced into SQL.
class Statement {
public:
    // If preparing fails, stmt_ stays null. Binding then does nothing and step() returns neither
    // SQLITE_ROW nor SQLITE_DONE, so code that tests the result of step() catches a bad statement
    // without asking ok().
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt_); }
    bool ok() const { return ok_; }
    // Parameters count from 1, while the columns read below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the bytes during the call, so a temporary such as the result of now_iso() may be
    // bound. A parameter that is never bound is NULL, which the update statements rely on.
    Statement& text(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int i, long long v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    int step() { return sqlite3_step(stmt_); }
    // The text has to be fetched before its byte count, since fetching may convert the value. The
    // bytes are copied because SQLite's pointer holds only until the next step. A NULL column
    // reads as an empty string.
    std::string column_text(int i) const {
        const unsigned char* p = sqlite3_column_text(stmt_, i);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, i)))
                 : std::string();
    }
    long long column_int(int i) const { return sqlite3_column_int64(stmt_, i); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

// UTC with milliseconds at a fixed width (7 ms is written ".007"), so comparing two of these texts
// also compares their times; the lists sort by created_at as text. gmtime_r fills a local struct,
// where gmtime would share one buffer among threads.
std::string now_iso() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(ms));
    return buf;
}

// The message belongs to the connection's latest call, so this must run right after the failure
// and with mutex_ still held; otherwise another thread's statement could have changed it.
Reply db_error(sqlite3* db) { return error_reply(500, std::string("Database error: ") + sqlite3_errmsg(db)); }

Reply done() { return Reply{200, Json{{"success", true}}}; }

// The row's id, a required non-empty text. A `device_id` in the body is
// the caller's own business: who is asking comes from its credentials.
std::optional<Reply> identity(const Json& body, std::string& id) {
    // A Reply coming back is the refusal to send; nullopt means that id was set and the caller may
    // go on. check_watchlist_fields and over_quota follow the same convention.
    if (!body.is_object()) return error_reply(400, "Request body must be a JSON object");
    auto i = body.find("id");
    if (i == body.end() || !i->is_string() || i->get_ref<const std::string&>().empty())
        return error_reply(400, "Missing id");
    id = i->get<std::string>();
    return std::nullopt;
}

// High half of the byte first: 0xa7 becomes "a7". The result has two characters per byte.
std::string hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Only the secret's hash is kept: a copy of the database lets no one act as a device.
std::string owner_of_secret(const std::string& secret) {
    // The buffer fits the largest digest of the library; SHA-256 sets n to 32, so an owner is 64
    // hex digits. There is no salt: the same secret must always give the same owner, because
    // authenticate() finds the row by that value.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(secret.data(), secret.size(), digest, &n, EVP_sha256(), nullptr);
    return hex(digest, n);
}

// Makes 32 random bytes, returned as 64 hex digits. getrandom may deliver fewer bytes than asked
// or be interrupted by a signal, so the loop goes on from what it has; any other error gives
// nullopt.
std::optional<std::string> new_secret() {
    unsigned char bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        got += static_cast<size_t>(n);
    }
    return hex(bytes, sizeof bytes);
}

// An empty list passes.
bool is_text_list(const Json& v) {
    if (!v.is_array()) return false;
    for (const auto& e : v)
        if (!e.is_string()) return false;
    return true;
}

// Checks the optional watchlist members present in `body`.
std::optional<Reply> check_watchlist_fields(const Json& body) {
    // The body is const, and operator[] on a const object needs the key to exist, so contains()
    // must be tested first. An absent member is fine; a null one is refused, except for notes.
    for (const char* name : {"name", "createdAt"})
        if (body.contains(name) && !body[name].is_string())
            return error_reply(400, std::string("Invalid ") + name + ": expected a text");
    for (const char* name : {"msisdns", "imeis"})
        if (body.contains(name) && !is_text_list(body[name]))
            return error_reply(400, std::string("Invalid ") + name + ": expected a list of texts");
    if (body.contains("notes") && !body["notes"].is_string() && !body["notes"].is_null())
        return error_reply(400, "Invalid notes: expected a text");
    if (body.contains("isShared") && !body["isShared"].is_boolean())
        return error_reply(400, "Invalid isShared: expected true or false");
    return std::nullopt;
}

// Absent and null notes both become empty text, so the NOT NULL column never receives a NULL.
std::string notes_of(const Json& body) {
    auto n = body.find("notes");
    return n != body.end() && n->is_string() ? n->get<std::string>() : std::string();
}

}  // namespace

Reply error_reply(int status, const std::string& message) { return Reply{status, Json{{"error", message}}}; }

RecordStore::RecordStore(const std::filesystem::path& database, std::uint64_t quota_bytes, RegistrationLimits limits)
    : quota_bytes_(quota_bytes), limits_(limits) {
    // An in-memory database belongs to this one connection and is gone when it closes.
    std::string path = database.empty() ? std::string(":memory:") : database.string();
    // FULLMUTEX makes single SQLite calls on the shared connection exclusive. It does not hold a
    // sequence of calls together; mutex_ does that.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which carries the message and has to be
        // closed. The handle is null only when there was no memory for it, and closing null does
        // nothing.
        open_error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Waits up to 5 seconds for a lock held by another process before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    char* err = nullptr;
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &err) != SQLITE_OK) {
        open_error_ = err ? err : "schema error";
        sqlite3_free(err);
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // The index stays last, since it names columns that the lines before it add. Errors are
    // dropped, so the check further down establishes whether the owner columns are really there.
    for (const char* sql : kOwnerColumns) sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);  // fails when present
    // Registrations made before the times were kept count from now.
    Statement dated(db_, "UPDATE devices SET created_s = ?1 WHERE created_s = 0");
    // The column's default of 0 lies before any expiry limit: left so, an old registration without
    // a recorded use or entries would be deleted at the next call of register_device().
    dated.integer(1, unix_now());
    dated.step();
    // Never stepped: preparing it is enough, since SQLite resolves the column names then and fails
    // if either table lacks owner.
    Statement check(db_, "SELECT w.owner, f.owner FROM watchlist w, investigation_files f LIMIT 0");
    if (!check.ok()) {
        open_error_ = std::string("schema error: ") + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// used_s is NULL until the first authenticate(). With an expiry of 86400 s and a clock at 200000,
// unused rows created before 113600 go. A registration that owns entries stays, as its entries
// would otherwise lose the owner who may change them. Needs mutex_ held.
void RecordStore::expire_unused() {
    Statement st(db_, "DELETE FROM devices WHERE used_s IS NULL AND created_s < ?1 "
                      "AND NOT EXISTS (SELECT 1 FROM watchlist WHERE watchlist.owner = devices.owner) "
                      "AND NOT EXISTS (SELECT 1 FROM investigation_files f WHERE f.owner = devices.owner)");
    st.integer(1, unix_now() - limits_.unused_expiry_s);
    st.step();
}

// The reply is the only place where the secret appears; the table gets its hash, so a lost secret
// cannot be looked up. device_id need not be unique: registering the same one twice gives two
// owners, and neither may change the other's entries.
Reply RecordStore::register_device(const std::string& device_id, const std::string& address) {
    if (device_id.empty()) return error_reply(400, "Missing device_id");
    auto secret = new_secret();
    if (!secret) return error_reply(500, "No random bytes available");
    const std::string owner = owner_of_secret(*secret);
    std::lock_guard lock(mutex_);
    expire_unused();
    const long long now = unix_now();
    // A limit of 0 or less turns the daily bound off.
    if (limits_.per_address_per_day > 0) {
        // Counts over the last 24 hours, not a calendar day. With a limit of 50, a count of 49
        // lets one more through and a count of 50 is refused. Refused attempts insert no row and
        // so do not count.
        Statement count(db_, "SELECT count(*) FROM devices WHERE address = ?1 AND created_s > ?2");
        count.text(1, address).integer(2, now - 24 * 3600);
        if (count.step() == SQLITE_ROW && count.column_int(0) >= limits_.per_address_per_day)
            return error_reply(429, "Too many registrations from this address today: at most " +
                                        std::to_string(limits_.per_address_per_day) + " a day");
    }
    Statement st(db_, "INSERT INTO devices (owner, device_id, created_at, address, created_s) VALUES (?1, ?2, ?3, ?4, ?5)");
    st.text(1, owner).text(2, device_id).text(3, now_iso()).text(4, address).integer(5, now);
    if (st.step() != SQLITE_DONE) return db_error(db_);
    Json body = Json::object();
    body["device_id"] = device_id;
    body["device_secret"] = *secret;
    return Reply{200, body};
}

// The secret alone finds the registration. A device_id sent along must match the registered one,
// an empty one is not compared, and the Caller always carries the registered one.
std::optional<Caller> RecordStore::authenticate(const std::string& device_id, const std::string& secret) {
    if (secret.empty()) return std::nullopt;
    const std::string owner = owner_of_secret(secret);
    std::lock_guard lock(mutex_);
    // A registration never used reads as 0 here, so the test below always records its first use.
    Statement st(db_, "SELECT device_id, address, COALESCE(used_s, 0) FROM devices WHERE owner = ?1");
    st.text(1, owner);
    if (st.step() != SQLITE_ROW) return std::nullopt;
    std::string registered = st.column_text(0);
    if (!device_id.empty() && device_id != registered) return std::nullopt;
    const long long now = unix_now();
    // Saves a write on most requests: after a use stored at 1000, a call at 1060 writes nothing
    // and one at 1061 does. The result of the update is ignored, so failing to record a use does
    // not turn the caller away.
    if (now - st.column_int(2) > 60) {  // used: kept past the expiry of unused registrations
        Statement used(db_, "UPDATE devices SET used_s = ?2 WHERE owner = ?1");
        used.text(1, owner).integer(2, now);
        used.step();
    }
    return Caller{owner, registered, st.column_text(1)};
}

// Sums what the owner keeps in both tables, without the row `id` of `table`, which the coming
// write replaces. With 100 bytes stored, 10 of them in that row, the result is 90. The casts to
// BLOB matter: length() of a text counts characters, while the quota is in bytes.
std::uint64_t RecordStore::stored_bytes(const std::string& owner, const char* table, const std::string& id) {
    std::uint64_t total = 0;
    struct Part {
        const char* table;
        const char* sql;
    } parts[] = {
        {"watchlist", "SELECT COALESCE(SUM(length(CAST(name AS BLOB)) + length(CAST(msisdns AS BLOB)) + "
                      "length(CAST(imeis AS BLOB)) + length(CAST(notes AS BLOB))), 0) FROM watchlist "
                      "WHERE owner = ?1 AND id <> ?2"},
        {"investigation_files", "SELECT COALESCE(SUM(length(CAST(data AS BLOB))), 0) FROM investigation_files "
                                "WHERE owner = ?1 AND id <> ?2"},
    };
    for (const auto& part : parts) {
        Statement st(db_, part.sql);
        // The same id may also exist in the other table as an unrelated row; that one stays and
        // must be counted, so the id is left out only in the table being written.
        st.text(1, owner).text(2, std::string(part.table) == table ? id : std::string());
        if (st.step() == SQLITE_ROW) total += static_cast<std::uint64_t>(st.column_int(0));
    }
    return total;
}

// Adds up stored_bytes() over the registrations made from the address. Only the caller's own sum
// leaves out the row being replaced. Each registration costs two more queries, so the work grows
// with their number.
std::uint64_t RecordStore::address_bytes(const std::string& address, const std::string& owner, const char* table,
                                         const std::string& id) {
    std::uint64_t total = 0;
    Statement owners(db_, "SELECT owner FROM devices WHERE address = ?1");
    owners.text(1, address);
    while (owners.step() == SQLITE_ROW) {
        const std::string other = owners.column_text(0);
        total += stored_bytes(other, table, other == owner ? id : std::string());
    }
    return total;
}

// Call it with mutex_ held and before the write. Reaching a bound exactly is allowed: with 90
// bytes kept and a quota of 100, adding 10 passes and adding 11 is refused. The device's own bound
// is tested first, so its message wins when both are passed.
std::optional<Reply> RecordStore::over_quota(const Caller& caller, const char* table, const std::string& id,
                                             std::uint64_t adding) {
    if (stored_bytes(caller.owner, table, id) + adding > quota_bytes_)
        return error_reply(413, "Storage quota exceeded: this device may keep " + std::to_string(quota_bytes_) +
                                    " bytes of case files and watchlist entries");
    // Registrations cost nothing: what all of one address's keep is bounded too.
    if (address_bytes(caller.address, caller.owner, table, id) + adding > limits_.address_quota_bytes)
        return error_reply(413, "Storage quota exceeded: the devices of this address may keep " +
                                    std::to_string(limits_.address_quota_bytes) +
                                    " bytes of case files and watchlist entries together");
    return std::nullopt;
}

// After a failed open db_ is null, and closing that does nothing.
RecordStore::~RecordStore() { sqlite3_close(db_); }

// SQLite cannot bind a table name, so it is joined into the text; `table` must stay one of the
// fixed names passed in this code, never a value from a request. A missing row answers false, like
// a private one.
bool RecordStore::shared(const char* table, const std::string& id) {
    std::string sql = std::string("SELECT is_shared FROM ") + table + " WHERE id = ?1";
    Statement st(db_, sql.c_str());
    st.text(1, id);
    return st.step() == SQLITE_ROW && st.column_int(0) != 0;
}

// nullopt means that there is no such row. A row stored without an owner gives a value instead,
// one that equals no caller's 64-digit key, so it is treated as somebody else's.
std::optional<std::string> RecordStore::owner_of(const char* table, const std::string& id) {
    std::string sql = std::string("SELECT COALESCE(owner, '') FROM ") + table + " WHERE id = ?1";
    Statement st(db_, sql.c_str());
    st.text(1, id);
    if (st.step() != SQLITE_ROW) return std::nullopt;
    return st.column_text(0);
}

Reply RecordStore::remove(const char* table, const Caller& caller, const Json& body) {
    std::string id;
    if (auto bad = identity(body, id)) return *bad;
    std::lock_guard lock(mutex_);
    auto owner = owner_of(table, id);
    if (!owner) return not_found();
    // A shared entry already shows in every device's list, so saying 403 reveals nothing new; a
    // private one has to look missing.
    if (*owner != caller.owner) return shared(table, id) ? error_reply(403, kNotOwner) : not_found();
    std::string sql = std::string("DELETE FROM ") + table + " WHERE id = ?1 AND owner = ?2";
    Statement st(db_, sql.c_str());
    st.text(1, id).text(2, caller.owner);
    if (st.step() != SQLITE_DONE) return db_error(db_);
    return done();
}

Reply RecordStore::list_watchlist(const Caller& caller) {
    std::lock_guard lock(mutex_);
    // Shared rows of every owner are included, also those without one. rowid settles the order of
    // rows with equal created_at.
    Statement st(db_,
                 "SELECT id, COALESCE(owner, ''), name, msisdns, imeis, notes, created_at, is_shared FROM watchlist "
                 "WHERE owner = ?1 OR is_shared = 1 ORDER BY created_at, rowid");
    st.text(1, caller.owner);
    Json rows = Json::array();
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        Json row = Json::object();
        row["id"] = st.column_text(0);
        row["name"] = st.column_text(2);
        row["msisdns"] = Json::parse(st.column_text(3), nullptr, false);
        row["imeis"] = Json::parse(st.column_text(4), nullptr, false);
        row["notes"] = st.column_text(5);
        row["created_at"] = st.column_text(6);
        row["isShared"] = st.column_int(7) != 0;
        // Tells the client which rows it may change; the owner key itself is not sent.
        row["isOwner"] = st.column_text(1) == caller.owner;
        rows.push_back(std::move(row));
    }
    // The loop ends on errors too. Anything but SQLITE_DONE means that the list is incomplete, so
    // it is dropped rather than sent as if whole.
    if (rc != SQLITE_DONE) return db_error(db_);
    return Reply{200, rows};
}

// What a watchlist row takes of the quota: its texts as stored.
std::uint64_t watchlist_bytes(const Json& body) {
    // Has to measure the same four columns as stored_bytes(). An absent list counts 2, the length
    // of the "[]" stored for it. The name "Ann" with msisdns ["123"] and nothing else gives 3 + 7
    // + 2 = 12.
    std::uint64_t n = 0;
    if (body.contains("name") && body["name"].is_string()) n += body["name"].get_ref<const std::string&>().size();
    for (const char* list : {"msisdns", "imeis"})
        n += body.contains(list) ? body[list].dump().size() : 2;
    n += notes_of(body).size();
    return n;
}

Reply RecordStore::create_watchlist(const Caller& caller, const Json& body) {
    std::string id;
    if (auto bad = identity(body, id)) return *bad;
    // Must precede the value() calls below: they use their default only for an absent member and
    // throw on one of the wrong type.
    if (auto bad = check_watchlist_fields(body)) return *bad;
    std::lock_guard lock(mutex_);
    auto owner = owner_of("watchlist", id);
    // Without this test, INSERT OR REPLACE would delete the other device's row, since the id alone
    // decides the conflict.
    if (owner && *owner != caller.owner) return error_reply(403, kNotOwner);
    if (auto full = over_quota(caller, "watchlist", id, watchlist_bytes(body))) return *full;
    // Creating an entry the device already owns replaces it, so a client
    // that retries after a lost reply does not fail.
    Statement st(db_,
                 "INSERT OR REPLACE INTO watchlist (id, device_id, name, msisdns, imeis, notes, created_at, "
                 "is_shared, updated_at, owner) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // Taken once, so a row without createdAt gets the same text in created_at and updated_at.
    // Replacing an entry without sending createdAt therefore also renews its creation time.
    const std::string now = now_iso();
    st.text(10, caller.owner);
    st.text(1, id)
        .text(2, caller.device_id)
        .text(3, body.value("name", std::string()))
        .text(4, body.value("msisdns", Json::array()).dump())
        .text(5, body.value("imeis", Json::array()).dump())
        .text(6, notes_of(body))
        .text(7, body.value("createdAt", now))
        .integer(8, body.value("isShared", false) ? 1 : 0)
        .text(9, now);
    if (st.step() != SQLITE_DONE) return db_error(db_);
    return done();
}

Reply RecordStore::update_watchlist(const Caller& caller, const Json& body) {
    std::string id;
    if (auto bad = identity(body, id)) return *bad;
    if (auto bad = check_watchlist_fields(body)) return *bad;
    std::lock_guard lock(mutex_);
    auto owner = owner_of("watchlist", id);
    if (!owner) return not_found();
    if (*owner != caller.owner) return shared("watchlist", id) ? error_reply(403, kNotOwner) : not_found();
    // Counted as if every member were replaced: an upper bound, cheap to take.
    if (auto full = over_quota(caller, "watchlist", id, watchlist_bytes(body))) return *full;
    // Members that are absent keep their stored value.
    Statement st(db_,
                 "UPDATE watchlist SET name = COALESCE(?3, name), msisdns = COALESCE(?4, msisdns), "
                 "imeis = COALESCE(?5, imeis), notes = COALESCE(?6, notes), is_shared = COALESCE(?7, is_shared), "
                 "updated_at = ?8 WHERE id = ?1 AND owner = ?2");
    // The optional parameters 3 to 7 are bound only when the body has the member. The others stay
    // NULL, and COALESCE then picks the column's present value.
    st.text(1, id).text(2, caller.owner);
    if (body.contains("name")) st.text(3, body["name"].get<std::string>());
    if (body.contains("msisdns")) st.text(4, body["msisdns"].dump());
    if (body.contains("imeis")) st.text(5, body["imeis"].dump());
    // Null notes clear the stored ones: notes_of() yields empty text, which COALESCE takes as a
    // value, unlike NULL.
    if (body.contains("notes")) st.text(6, notes_of(body));
    if (body.contains("isShared")) st.integer(7, body["isShared"].get<bool>() ? 1 : 0);
    st.text(8, now_iso());
    if (st.step() != SQLITE_DONE) return db_error(db_);
    return done();
}

Reply RecordStore::delete_watchlist(const Caller& caller, const Json& body) { return remove("watchlist", caller, body); }

Reply RecordStore::list_investigation_files(const Caller& caller) {
    std::lock_guard lock(mutex_);
    Statement st(db_,
                 "SELECT id, COALESCE(owner, ''), data, is_shared FROM investigation_files "
                 "WHERE owner = ?1 OR is_shared = 1 ORDER BY created_at, rowid");
    st.text(1, caller.owner);
    Json rows = Json::array();
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        // A stored text that is no case file, or one nested too deep to be
        // written back (stored before the limit), is left out.
        const std::string data = st.column_text(2);
        if (json_nesting_fault(data)) continue;
        Json file = Json::parse(data, nullptr, false);
        // Parsing without exceptions turns malformed text into a discarded value, which is no
        // object either, so this one test covers both cases.
        if (!file.is_object()) continue;
        // Set after parsing, so the row's id and flags replace members of the same name inside the
        // stored document.
        file["id"] = st.column_text(0);
        file["isShared"] = st.column_int(3) != 0;
        file["isOwner"] = st.column_text(1) == caller.owner;
        rows.push_back(std::move(file));
    }
    if (rc != SQLITE_DONE) return db_error(db_);
    return Reply{200, rows};
}

Reply RecordStore::create_investigation_file(const Caller& caller, const Json& body) {
    std::string id;
    if (auto bad = identity(body, id)) return *bad;
    auto data = body.find("data");
    if (data == body.end() || !data->is_object()) return error_reply(400, "Missing data: expected the case file");
    if (body.contains("isShared") && !body["isShared"].is_boolean())
        return error_reply(400, "Invalid isShared: expected true or false");
    std::lock_guard lock(mutex_);
    auto owner = owner_of("investigation_files", id);
    if (owner && *owner != caller.owner) return error_reply(403, kNotOwner);
    // A copy, since the body is const and the flags have to be removed.
    Json stored = *data;
    // Sharing flags are the service's own; the stored document never carries them.
    stored.erase("isShared");
    stored.erase("isOwner");
    // Written out once, so the size checked against the quota is that of the very text stored, and
    // matches what stored_bytes() will count later.
    const std::string text = stored.dump();
    if (auto full = over_quota(caller, "investigation_files", id, text.size())) return *full;
    Statement st(db_,
                 "INSERT OR REPLACE INTO investigation_files (id, device_id, data, is_shared, created_at, updated_at, owner) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6)");
    st.text(6, caller.owner);
    // Parameter 5 fills both created_at and updated_at. Replacing a file thus renews its creation
    // time and moves it behind older files in the list.
    st.text(1, id).text(2, caller.device_id).text(3, text).integer(4, body.value("isShared", false) ? 1 : 0).text(5, now_iso());
    if (st.step() != SQLITE_DONE) return db_error(db_);
    return done();
}

Reply RecordStore::update_investigation_file(const Caller& caller, const Json& body) {
    std::string id;
    if (auto bad = identity(body, id)) return *bad;
    if (body.contains("data") && !body["data"].is_object())
        return error_reply(400, "Invalid data: expected the case file");
    if (body.contains("isShared") && !body["isShared"].is_boolean())
        return error_reply(400, "Invalid isShared: expected true or false");
    std::lock_guard lock(mutex_);
    auto owner = owner_of("investigation_files", id);
    if (!owner) return not_found();
    if (*owner != caller.owner) return shared("investigation_files", id) ? error_reply(403, kNotOwner) : not_found();
    Statement st(db_,
                 "UPDATE investigation_files SET data = COALESCE(?3, data), is_shared = COALESCE(?4, is_shared), "
                 "updated_at = ?5 WHERE id = ?1 AND owner = ?2");
    st.text(1, id).text(2, caller.owner);
    // The quota matters only when the document is replaced; changing the sharing flag alone adds
    // no bytes. A refusal returns before step(), so the row stays as it was, flag included.
    if (body.contains("data")) {
        Json stored = body["data"];
        stored.erase("isShared");
        stored.erase("isOwner");
        const std::string text = stored.dump();
        if (auto full = over_quota(caller, "investigation_files", id, text.size())) return *full;
        st.text(3, text);
    }
    if (body.contains("isShared")) st.integer(4, body["isShared"].get<bool>() ? 1 : 0);
    st.text(5, now_iso());
    // An UPDATE that matches no row also ends in SQLITE_DONE, so the 404 and 403 answers have to
    // come from the owner test above.
    if (st.step() != SQLITE_DONE) return db_error(db_);
    return done();
}

Reply RecordStore::delete_investigation_file(const Caller& caller, const Json& body) {
    return remove("investigation_files", caller, body);
}

}  // namespace kestrium::service
