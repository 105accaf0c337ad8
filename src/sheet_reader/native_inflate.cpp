#include "sheet_reader/native_inflate.h"

#include <zlib.h>

namespace kestrium::sheet {
namespace {

void drain(SheetReader& reader, const std::function<void(const CellBatch&)>& on_batch) {
  while (reader.has_batch()) {
    on_batch(reader.front_batch());
    reader.pop_batch();
  }
}

}  // namespace

ReadStatus read_xlsx_natively(SheetReader& reader, const std::vector<std::uint8_t>& bytes,
                              const std::function<void(const CellBatch&)>& on_batch, std::size_t piece) {
  ReadStatus status = reader.open_archive(bytes.data(), bytes.size());
  std::vector<std::uint8_t> out(piece);
  while (status == ReadStatus::Ok && reader.next_member() >= 0) {
    const ZipEntry& e = reader.member(reader.next_member());
    const std::uint8_t* in = bytes.data() + e.data_offset;
    if (e.method == 0) {
      for (std::uint64_t at = 0; at < e.compressed_size && status == ReadStatus::Ok; at += piece) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece, e.compressed_size - at));
        status = reader.feed(in + at, n);
        drain(reader, on_batch);
      }
    } else {
      z_stream z{};
      if (inflateInit2(&z, -15) != Z_OK) return reader.fail("The workbook could not be unpacked.");
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = static_cast<uInt>(e.compressed_size);
      int rc = Z_OK;
      while (status == ReadStatus::Ok && rc != Z_STREAM_END) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
          inflateEnd(&z);
          return reader.fail("The workbook is damaged: its part " + e.name + " cannot be unpacked.");
        }
        std::size_t produced = out.size() - z.avail_out;
        if (produced > 0) status = reader.feed(out.data(), produced);
        drain(reader, on_batch);
      }
      inflateEnd(&z);
    }
    if (status == ReadStatus::Ok) status = reader.end_member();
    drain(reader, on_batch);
  }
  drain(reader, on_batch);
  return status;
}

}  // namespace kestrium::sheet
