// Streaming reader of a workbook's first sheet (.xlsx) or of delimited text.
// The caller inflates archive members itself and feeds the bytes in pieces,
// so neither the archive nor the sheet XML is ever held whole; rows come out
// in batches. Every bound of the formats is enforced with a clear message.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sheet_reader/cell_batch.h"
#include "sheet_reader/zip_directory.h"

namespace kestrium::sheet {

struct Limits {
  std::uint32_t max_rows = 1'048'576;
  std::uint32_t max_columns = 16'384;
  std::uint32_t max_cell_chars = 32'767;
  std::uint64_t max_inflated_bytes = 1'610'612'736;   // 1.5 GiB of XML in all
  std::uint64_t max_small_part_bytes = 67'108'864;    // workbook, relations, styles
  std::uint32_t max_cell_formats = 65'490;            // <xf> entries of the styles, the format's own bound
  std::uint32_t max_number_formats = 65'490;          // <numFmt> entries
  std::uint32_t max_shared_strings = 16'777'216;
  std::uint64_t max_shared_string_bytes = 268'435'456;
  std::uint32_t batch_rows = 4'096;
  std::uint32_t batch_cells = 262'144;
  std::uint64_t batch_text_bytes = 16'777'216;       // a batch ends before its text passes this
  std::uint64_t max_row_text_bytes = 67'108'864;     // one row's texts together
};

enum class ReadStatus {
  Ok,
  Failed,       // the file is refused; message() says why
  Unsupported,  // a form this reader leaves to the general reader
};

class SheetReader {
 public:
  explicit SheetReader(Limits limits = {});
  ~SheetReader();
  SheetReader(const SheetReader&) = delete;
  SheetReader& operator=(const SheetReader&) = delete;

  // .xlsx: reads the archive directory; then inflate next_member() and feed
  // its bytes, call end_member(), until next_member() is -1.
  ReadStatus open_archive(const std::uint8_t* bytes, std::size_t size);
  int next_member() const { return next_member_; }
  int member_count() const { return static_cast<int>(directory_.entries.size()); }
  const ZipEntry& member(int index) const { return directory_.entries[static_cast<std::size_t>(index)]; }
  ReadStatus end_member();

  // Delimited text (UTF-8, without its byte-order mark), split at `separator`.
  // A separator beyond ASCII is left to the general reader (Unsupported).
  ReadStatus begin_delimited(int separator);
  ReadStatus end_delimited();

  // Bytes of the current member or of the delimited text.
  ReadStatus feed(const std::uint8_t* data, std::size_t size);

  // Finished row batches, oldest first.
  bool has_batch() const { return !ready_.empty(); }
  const CellBatch& front_batch() const { return ready_.front(); }
  void pop_batch() { ready_.pop_front(); }

  // The shared-string table (UTF-8 block; offsets in UTF-16 units), complete
  // once the sheet's member is asked for.
  const std::string& shared_text() const;
  const std::vector<std::uint32_t>& shared_offsets() const;

  // The rows and columns of the cells that hold a value (empty cells, styled
  // or not, and empty texts do not count); none at all leaves has_range()
  // false.
  bool has_range() const { return max_col_ >= 0; }
  std::uint32_t first_row() const { return static_cast<std::uint32_t>(min_row_); }
  std::uint32_t last_row() const { return static_cast<std::uint32_t>(max_row_); }
  std::uint32_t first_column() const { return static_cast<std::uint32_t>(min_col_); }
  std::uint32_t last_column() const { return static_cast<std::uint32_t>(max_col_); }

  // False for a workbook without any sheet (once its workbook part is read).
  bool has_sheet() const;

  const std::string& message() const { return message_; }
  std::uint64_t inflated_bytes() const { return inflated_total_; }
  // Bytes the scan of the shared texts and the sheet went over looking for
  // the ends of tags, cells and comments: a measure of its work, which stays
  // near inflated_bytes() because a unit cut between pieces is searched on
  // from where the last piece ended, not again from its start.
  std::uint64_t searched_bytes() const;

  // Internal parts, public for the scanners in the implementation file.
  struct Parts;
  struct RowCell {
    std::uint32_t col;
    CellKind kind;
    double number;
    std::string text;
  };
  ReadStatus fail(std::string message);
  ReadStatus unsupported(std::string why);
  void open_row(std::int64_t row);
  bool in_row() const { return in_row_; }
  ReadStatus close_row();
  ReadStatus add_cell(RowCell cell);
  void note_column(std::uint32_t col);
  const Limits& limits() const { return limits_; }

 private:
  ReadStatus choose_next_member();
  void flush_batch();

  Limits limits_;
  std::unique_ptr<Parts> parts_;
  ZipDirectory directory_;
  int next_member_ = -1;
  std::uint64_t member_fed_ = 0;
  std::uint32_t member_crc_ = 0;
  std::uint64_t inflated_total_ = 0;
  bool failed_ = false;
  std::string message_;

  std::int64_t current_row_ = -1;
  bool in_row_ = false;
  std::vector<RowCell> row_cells_;
  std::uint32_t row_cell_count_ = 0;  // every cell of the row, empty ones too
  std::uint64_t row_text_bytes_ = 0;
  CellBatch batch_;
  std::deque<CellBatch> ready_;
  std::int64_t min_row_ = -1, max_row_ = -1, min_col_ = -1, max_col_ = -1;
};

}  // namespace kestrium::sheet
