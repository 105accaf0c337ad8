// The central directory of a zip archive: where each member's compressed
// bytes lie. Inflating is left to the caller (zlib natively, the platform's
// raw-deflate stream in the browser).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium::sheet {

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  bool encrypted = false;
  std::uint64_t data_offset = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint32_t crc32 = 0;  // of the unpacked bytes, as the directory lists it
};

enum class ZipStatus { Ok, Damaged, Unsupported };

struct ZipDirectory {
  std::vector<ZipEntry> entries;
  // Index of the member with this name (letter case ignored), or -1.
  int find(std::string_view name) const;
};

// Reads the directory of the archive held in `bytes`. Damaged: not a complete
// archive (cut short, offsets outside the file). Unsupported: a form this
// reader leaves to the general reader (zip64 fields without their end
// record, encryption, other methods); zip64 end records and zip64 sizes of
// single members are read.
// The running CRC-32 (as zip writers compute it) of `size` more bytes; start at 0.
std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

ZipStatus read_zip_directory(const std::uint8_t* bytes, std::size_t size, ZipDirectory& out, std::string& why);

}  // namespace kestrium::sheet
