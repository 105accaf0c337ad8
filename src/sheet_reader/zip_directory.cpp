/*
 * Lists the members of a zip archive held in memory, finds one by name and computes checksums.
 * Reading starts from the end record at the back of the file, goes through the zip64 record where
 * the plain fields are only markers, and then walks the directory entry by entry. Each entry is
 * compared with its local header, which gives the place of the packed bytes. The first fault ends
 * the walk with a status and a reason, so the list is complete only when the status is Ok.
 */
#include "sheet_reader/zip_directory.h"

namespace kestrium::sheet {
namespace {

// Numbers in a zip file are little-endian. Building them byte by byte works on any host and at any
// alignment, but the caller must have checked that the bytes exist.
std::uint32_t u16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Eight tables, so eight bytes are folded in per step (slicing by eight):
// the check then costs a small share of the inflating it follows.
struct CrcTables {
  // `t[s][i]` is the effect of byte `i` followed by `s` zero bytes. Each table is made from the
  // one before it.
  std::uint32_t t[8][256];
  constexpr CrcTables() : t{} {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};
// Computed at compile time, so the tables are ready before any other static object could use them.
constexpr CrcTables kCrc;

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* p, std::size_t size) {
  // Undoes the inversion of the previous result, so data may be passed in pieces: the value
  // returned for one piece is the start for the next. A size of zero returns `crc` unchanged.
  std::uint32_t c = ~crc;
  const auto& t = kCrc.t;
  for (; size >= 8; size -= 8, p += 8) {
    // The running value mixes into the first four bytes only. The first byte has seven more after
    // it in this step and uses table 7, and the last uses table 0.
    std::uint32_t lo = c ^ u32(p);
    std::uint32_t hi = u32(p + 4);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; size > 0; --size) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

// Only ASCII letters are folded; other bytes must be equal. If several members share a name, the
// first in directory order is returned.
int ZipDirectory::find(std::string_view name) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& n = entries[i].name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < n.size() && same; ++k) same = fold(n[k]) == fold(name[k]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

// `why` is written only on failure. `out` is emptied at the start and may hold the entries read
// before a fault.
ZipStatus read_zip_directory(const std::uint8_t* bytes, std::size_t size, ZipDirectory& out, std::string& why) {
  out.entries.clear();
  constexpr std::size_t kEndSize = 22;
  if (size < kEndSize) {
    why = "the archive is cut short";
    return ZipStatus::Damaged;
  }
  // The end record sits in the last 64 KiB + 22 bytes (its comment is at most 65,535 bytes).
  std::size_t lowest = size > kEndSize + 65535 ? size - kEndSize - 65535 : 0;
  // Starts one too high because the loop lowers `end` before using it. With a size of 100 it
  // starts at 79, and the first place tried is 78, which is 100 - 22.
  std::size_t end = size - kEndSize + 1;
  bool found = false;
  while (end-- > lowest) {
    const std::uint8_t* p = bytes + end;
    // The comment length must lead exactly to the end of the file, which passes over signature
    // bytes that merely occur in packed data or in the comment.
    if (u32(p) == 0x06054b50 && end + kEndSize + u16(p + 20) == size) {
      found = true;
      break;
    }
  }
  if (!found) {
    why = "the archive's directory is missing (the file is cut short or damaged)";
    return ZipStatus::Damaged;
  }
  const std::uint8_t* e = bytes + end;
  std::uint64_t count = u16(e + 10);
  std::uint64_t dir_size = u32(e + 12);
  std::uint64_t dir_offset = u32(e + 16);
  // The directory must end before the record that describes it: the end record here, or the zip64
  // record if there is one.
  std::size_t directory_end = end;
  if (count == 0xFFFF || dir_size == 0xFFFFFFFF || dir_offset == 0xFFFFFFFF) {
    // Writers that always write zip64 put the true values in a zip64 end
    // record, found through the locator just before the end record.
    auto u64 = [](const std::uint8_t* p) { return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32); };
    // The locator takes 20 bytes. The first test keeps the subtraction from going below zero.
    if (end < 20 || u32(bytes + end - 20) != 0x07064b50) {
      why = "zip64 archive";
      return ZipStatus::Unsupported;
    }
    std::uint64_t record = u64(bytes + end - 20 + 8);
    if (record + 56 > end - 20 || u32(bytes + record) != 0x06064b50) {
      why = "the archive's directory is damaged";
      return ZipStatus::Damaged;
    }
    count = u64(bytes + record + 32);
    dir_size = u64(bytes + record + 40);
    dir_offset = u64(bytes + record + 48);
    directory_end = static_cast<std::size_t>(record);
    // Each directory entry takes at least 46 bytes: a count beyond that is a lie.
    if (count > dir_size / 46) {
      why = "the archive's directory is damaged";
      return ZipStatus::Damaged;
    }
  }
  if (dir_offset + dir_size > directory_end) {
    why = "the archive's directory lies outside the file";
    return ZipStatus::Damaged;
  }
  std::size_t pos = static_cast<std::size_t>(dir_offset);
  const std::size_t dir_end = static_cast<std::size_t>(dir_offset + dir_size);
  out.entries.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    if (pos + 46 > dir_end || u32(bytes + pos) != 0x02014b50) {
      why = "the archive's directory is damaged";
      return ZipStatus::Damaged;
    }
    const std::uint8_t* h = bytes + pos;
    ZipEntry entry;
    std::uint32_t flags = u16(h + 8);
    entry.method = static_cast<std::uint16_t>(u16(h + 10));
    // Encryption and method are only recorded. Such a member is listed like the others, and the
    // caller has to look at both fields before unpacking.
    entry.encrypted = (flags & 1) != 0;
    entry.crc32 = u32(h + 16);
    entry.compressed_size = u32(h + 20);
    entry.uncompressed_size = u32(h + 24);
    std::uint32_t name_len = u16(h + 28), extra_len = u16(h + 30), comment_len = u16(h + 32);
    std::uint64_t local = u32(h + 42);
    // The three lengths come from the file, so they are checked before the name or the extra field
    // is read.
    if (pos + 46 + name_len + extra_len + comment_len > dir_end) {
      why = "the archive's directory is damaged";
      return ZipStatus::Damaged;
    }
    entry.name.assign(reinterpret_cast<const char*>(h + 46), name_len);
    // Sizes from 2 GiB on are often written in a zip64 extra field (0x0001),
    // which holds, in this order, each of the three fields marked 0xFFFFFFFF.
    // Reading it lets a member's true size be checked before it is inflated.
    if (entry.compressed_size == 0xFFFFFFFF || entry.uncompressed_size == 0xFFFFFFFF || local == 0xFFFFFFFF) {
      const std::uint8_t* x = h + 46 + name_len;
      const std::uint8_t* x_end = x + extra_len;
      bool read64 = false;
      while (x + 4 <= x_end) {
        std::uint32_t id = u16(x), len = u16(x + 2);
        if (x + 4 + len > x_end) break;
        if (id == 0x0001) {
          const std::uint8_t* f = x + 4;
          const std::uint8_t* f_end = f + len;
          // A field without the marker takes no bytes from the extra data. If only the unpacked
          // size is marked, the first eight bytes belong to it.
          auto take = [&](std::uint64_t& field) {
            if (field != 0xFFFFFFFF) return true;
            if (f + 8 > f_end) return false;
            field = static_cast<std::uint64_t>(u32(f)) | (static_cast<std::uint64_t>(u32(f + 4)) << 32);
            f += 8;
            return true;
          };
          // The unpacked size comes first here, although the directory header stores the packed
          // size first. Each call moves `f` on, so the order must stay.
          read64 = take(entry.uncompressed_size) && take(entry.compressed_size) && take(local);
          break;
        }
        x += 4 + len;
      }
      if (!read64) {
        why = "the archive's directory is damaged";
        return ZipStatus::Damaged;
      }
    }
    pos += 46 + name_len + extra_len + comment_len;
    // With `local` known to be within the file, the addition in the next check cannot wrap.
    if (local > size) {
      why = "a member of the archive is missing (the file is cut short or damaged)";
      return ZipStatus::Damaged;
    }
    if (local + 30 > size || u32(bytes + local) != 0x04034b50) {
      why = "a member of the archive is missing (the file is cut short or damaged)";
      return ZipStatus::Damaged;
    }
    // The local header has its own name and extra lengths, which may differ from the directory's,
    // so the data position must be taken from it. At offset 0 with a five-byte name and no extra
    // field, the data begins at 35.
    entry.data_offset = local + 30 + u16(bytes + local + 26) + u16(bytes + local + 28);
    // The size is tested alone first, so that a huge value cannot wrap the sum.
    if (entry.compressed_size > size || entry.data_offset + entry.compressed_size > size) {
      why = "a member of the archive is cut short";
      return ZipStatus::Damaged;
    }
    out.entries.push_back(std::move(entry));
  }
  return ZipStatus::Ok;
}

}  // namespace kestrium::sheet
