/*
 * Drives a SheetReader over a workbook held in memory: the reader names the member it wants, the
 * loop feeds it that member's bytes, stored ones directly and deflated ones through zlib, and
 * end_member checks them and picks the next. Finished batches go to the callback after each piece,
 * and a status other than Ok stops the feeding.
 */
#include "sheet_reader/native_inflate.h"

#include <zlib.h>

#include <algorithm>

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
  piece = std::max<std::size_t>(1, piece);
  return read_xlsx_natively(reader, bytes, on_batch, [piece] { return piece; });
}

ReadStatus read_xlsx_natively(SheetReader& reader, const std::vector<std::uint8_t>& bytes,
                              const std::function<void(const CellBatch&)>& on_batch,
                              const std::function<std::size_t()>& next_piece) {
  constexpr std::size_t kMaxPiece = 65536;
  // A size of 0 would stall the stored loop, and one above kMaxPiece would let inflate write past
  // `out`.
  auto piece_size = [&] { return std::clamp<std::size_t>(next_piece(), 1, kMaxPiece); };
  ReadStatus status = reader.open_archive(bytes.data(), bytes.size());
  std::vector<std::uint8_t> out(kMaxPiece);
  while (status == ReadStatus::Ok && reader.next_member() >= 0) {
    const ZipEntry& e = reader.member(reader.next_member());
    const std::uint8_t* in = bytes.data() + e.data_offset;
    if (e.method == 0) {
      for (std::uint64_t at = 0; at < e.compressed_size && status == ReadStatus::Ok;) {
        // With 65,536-byte pieces, a stored member of 100,000 bytes is fed as 65,536 and then
        // 34,464.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece_size(), e.compressed_size - at));
        status = reader.feed(in + at, n);
        at += n;
        drain(reader, on_batch);
      }
    } else {
      z_stream z{};
      // Negative window bits select raw deflate, as zip members carry no zlib header.
      if (inflateInit2(&z, -15) != Z_OK) return reader.fail("The workbook could not be unpacked.");
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = static_cast<uInt>(e.compressed_size);
      int rc = Z_OK;
      while (status == ReadStatus::Ok && rc != Z_STREAM_END) {
        z.next_out = out.data();
        const std::size_t asked = piece_size();
        z.avail_out = static_cast<uInt>(asked);
        rc = inflate(&z, Z_NO_FLUSH);
        // What unpacked before any damage is read first, so the verdict is
        // the same whatever the piece sizes: the bytes before the damage may
        // already have settled it.
        std::size_t produced = asked - z.avail_out;
        if (produced > 0) status = reader.feed(out.data(), produced);
        drain(reader, on_batch);
        // A truncated stream also ends here: with no input left, inflate returns Z_BUF_ERROR.
        if (rc != Z_OK && rc != Z_STREAM_END) {
          inflateEnd(&z);
          // Calling fail here would turn an Unsupported verdict into Failed.
          if (status != ReadStatus::Ok) return status;
          return reader.fail("The workbook is damaged: its part " + e.name + " cannot be unpacked.");
        }
      }
      inflateEnd(&z);
    }
    // This advances next_member, which becomes -1 after the sheet and ends the outer loop.
    if (status == ReadStatus::Ok) status = reader.end_member();
    // Ending the sheet flushes its last, partly filled batch.
    drain(reader, on_batch);
  }
  drain(reader, on_batch);
  return status;
}

}  // namespace kestrium::sheet
