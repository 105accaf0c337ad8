#include "sheet_reader/zip_directory.h"

namespace kestrium::sheet {
namespace {

std::uint32_t u16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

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

ZipStatus read_zip_directory(const std::uint8_t* bytes, std::size_t size, ZipDirectory& out, std::string& why) {
  out.entries.clear();
  constexpr std::size_t kEndSize = 22;
  if (size < kEndSize) {
    why = "the archive is cut short";
    return ZipStatus::Damaged;
  }
  // The end record sits in the last 64 KiB + 22 bytes (its comment is at most 65,535 bytes).
  std::size_t lowest = size > kEndSize + 65535 ? size - kEndSize - 65535 : 0;
  std::size_t end = size - kEndSize + 1;
  bool found = false;
  while (end-- > lowest) {
    const std::uint8_t* p = bytes + end;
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
  std::uint32_t count = u16(e + 10);
  std::uint32_t dir_size = u32(e + 12);
  std::uint32_t dir_offset = u32(e + 16);
  if (count == 0xFFFF || dir_size == 0xFFFFFFFF || dir_offset == 0xFFFFFFFF) {
    why = "zip64 archive";
    return ZipStatus::Unsupported;
  }
  if (static_cast<std::uint64_t>(dir_offset) + dir_size > end) {
    why = "the archive's directory lies outside the file";
    return ZipStatus::Damaged;
  }
  std::size_t pos = dir_offset;
  const std::size_t dir_end = static_cast<std::size_t>(dir_offset) + dir_size;
  out.entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (pos + 46 > dir_end || u32(bytes + pos) != 0x02014b50) {
      why = "the archive's directory is damaged";
      return ZipStatus::Damaged;
    }
    const std::uint8_t* h = bytes + pos;
    ZipEntry entry;
    std::uint32_t flags = u16(h + 8);
    entry.method = static_cast<std::uint16_t>(u16(h + 10));
    entry.encrypted = (flags & 1) != 0;
    entry.compressed_size = u32(h + 20);
    entry.uncompressed_size = u32(h + 24);
    std::uint32_t name_len = u16(h + 28), extra_len = u16(h + 30), comment_len = u16(h + 32);
    std::uint64_t local = u32(h + 42);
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
          auto take = [&](std::uint64_t& field) {
            if (field != 0xFFFFFFFF) return true;
            if (f + 8 > f_end) return false;
            field = static_cast<std::uint64_t>(u32(f)) | (static_cast<std::uint64_t>(u32(f + 4)) << 32);
            f += 8;
            return true;
          };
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
    if (local > size) {
      why = "a member of the archive is missing (the file is cut short or damaged)";
      return ZipStatus::Damaged;
    }
    if (local + 30 > size || u32(bytes + local) != 0x04034b50) {
      why = "a member of the archive is missing (the file is cut short or damaged)";
      return ZipStatus::Damaged;
    }
    entry.data_offset = local + 30 + u16(bytes + local + 26) + u16(bytes + local + 28);
    if (entry.compressed_size > size || entry.data_offset + entry.compressed_size > size) {
      why = "a member of the archive is cut short";
      return ZipStatus::Damaged;
    }
    out.entries.push_back(std::move(entry));
  }
  return ZipStatus::Ok;
}

}  // namespace kestrium::sheet
