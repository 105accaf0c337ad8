// Native driver of the reader: inflates each member the reader asks for with
// zlib, in pieces, as the browser's raw-deflate stream does. Used by the
// tests and the native benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sheet_reader/sheet_reader.h"

namespace kestrium::sheet {

// Reads an .xlsx held in `bytes` through `reader`, handing each finished
// batch to `on_batch`; inflated pieces are at most `piece` bytes.
ReadStatus read_xlsx_natively(SheetReader& reader, const std::vector<std::uint8_t>& bytes,
                              const std::function<void(const CellBatch&)>& on_batch, std::size_t piece = 65536);

// The same with each piece's size asked of `next_piece` (at least 1 byte,
// at most 65,536), as a browser's stream hands out pieces of any size.
ReadStatus read_xlsx_natively(SheetReader& reader, const std::vector<std::uint8_t>& bytes,
                              const std::function<void(const CellBatch&)>& on_batch,
                              const std::function<std::size_t()>& next_piece);

}  // namespace kestrium::sheet
