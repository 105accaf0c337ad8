// The reader's interface to the page when built to WebAssembly: one reader
// per module instance (each worker has its own), plain integers across.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "sheet_reader/sheet_reader.h"

using kestrium::sheet::ReadStatus;
using kestrium::sheet::SheetReader;

namespace {
// Built by the module's static initialisation, which must have run before an export uses the
// reader. Nothing here leaves it null afterwards, so the exports dereference it without a check.
std::unique_ptr<SheetReader> g_reader = std::make_unique<SheetReader>();
// The page sees these numbers, so they are part of the interface: 0 for Ok, 1 for Failed, 2 for
// any other status.
int code(ReadStatus s) { return s == ReadStatus::Ok ? 0 : s == ReadStatus::Failed ? 1 : 2; }
// An address in wasm32 has 32 bits, so the cast loses nothing there, and the page uses it as an
// offset into the module's memory. It holds only as long as the storage behind it is neither moved
// nor freed.
std::uint32_t ptr(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
}  // namespace

// The exported string is the macro's argument, not the function name after it, so each declaration
// spells the name twice and the two have to agree.
#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

// malloc(0) may return null, so an empty request asks for one byte; a result of 0 then means only
// that memory ran out.
EXPORT(sr_alloc) void* sr_alloc(std::uint32_t size) { return std::malloc(size ? size : 1); }
// Takes addresses from sr_alloc only. Those returned by the name, message, batch and shared text
// exports belong to the reader.
EXPORT(sr_free) void sr_free(void* p) { std::free(p); }
// The new reader is constructed before the old one is destroyed, so both exist for a moment.
// Addresses into the old reader's storage are invalid afterwards.
EXPORT(sr_reset) void sr_reset() { g_reader = std::make_unique<SheetReader>(); }

EXPORT(sr_open_archive) int sr_open_archive(const std::uint8_t* bytes, std::uint32_t size) {
  return code(g_reader->open_archive(bytes, size));
}
EXPORT(sr_next_member) int sr_next_member() { return g_reader->next_member(); }
EXPORT(sr_member_count) int sr_member_count() { return g_reader->member_count(); }
// The index goes to the reader as it is, here and in the other member exports, so the page keeps
// it from 0 to sr_member_count() - 1.
EXPORT(sr_member_method) std::uint32_t sr_member_method(int i) { return g_reader->member(i).method; }
EXPORT(sr_member_offset) std::uint32_t sr_member_offset(int i) { return static_cast<std::uint32_t>(g_reader->member(i).data_offset); }
EXPORT(sr_member_compressed) std::uint32_t sr_member_compressed(int i) {
  return static_cast<std::uint32_t>(g_reader->member(i).compressed_size);
}
// Sizes past 4 GiB are shown as 4 GiB: the reader refuses such a member before it is inflated.
EXPORT(sr_member_size) std::uint32_t sr_member_size(int i) {
  // The minimum is taken in 64 bits, before narrowing. Cast directly, a member of 5 GiB
  // (0x140000000) would show as 1 GiB (0x40000000).
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(g_reader->member(i).uncompressed_size, 0xFFFFFFFFu));
}
// The address carries no length, so it is read together with sr_member_name_bytes and not up to a
// terminator.
EXPORT(sr_member_name) std::uint32_t sr_member_name(int i) { return ptr(g_reader->member(i).name.data()); }
EXPORT(sr_member_name_bytes) std::uint32_t sr_member_name_bytes(int i) { return static_cast<std::uint32_t>(g_reader->member(i).name.size()); }
EXPORT(sr_member_crc) std::uint32_t sr_member_crc(int i) { return g_reader->member(i).crc32; }
EXPORT(sr_member_encrypted) int sr_member_encrypted(int i) { return g_reader->member(i).encrypted ? 1 : 0; }
// The running CRC-32 of `size` more bytes, for members the page checks itself.
EXPORT(sr_crc32) std::uint32_t sr_crc32(std::uint32_t crc, const std::uint8_t* data, std::uint32_t size) {
  // Keeps no state between calls: the page passes each result back in as `crc` with the next
  // bytes.
  return kestrium::sheet::crc32_update(crc, data, size);
}
EXPORT(sr_end_member) int sr_end_member() { return code(g_reader->end_member()); }
EXPORT(sr_begin_delimited) int sr_begin_delimited(int separator) {
  return code(g_reader->begin_delimited(separator));
}
EXPORT(sr_end_delimited) int sr_end_delimited() { return code(g_reader->end_delimited()); }
// `data` is an address in the module's own memory, so the page first copies its bytes there, for
// instance into a block from sr_alloc.
EXPORT(sr_feed) int sr_feed(const std::uint8_t* data, std::uint32_t size) { return code(g_reader->feed(data, size)); }

EXPORT(sr_message) std::uint32_t sr_message() { return ptr(g_reader->message().data()); }
EXPORT(sr_message_bytes) std::uint32_t sr_message_bytes() { return static_cast<std::uint32_t>(g_reader->message().size()); }

// The sr_batch_ exports read the front batch, so the page asks here first, takes what it needs,
// then calls sr_pop_batch. Addresses obtained before the pop are not to be used after it.
EXPORT(sr_has_batch) int sr_has_batch() { return g_reader->has_batch() ? 1 : 0; }
EXPORT(sr_pop_batch) void sr_pop_batch() { g_reader->pop_batch(); }
EXPORT(sr_batch_rows) std::uint32_t sr_batch_rows() { return static_cast<std::uint32_t>(g_reader->front_batch().rows()); }
EXPORT(sr_batch_cells) std::uint32_t sr_batch_cells() { return static_cast<std::uint32_t>(g_reader->front_batch().cells()); }
// Only the start of the array crosses over; the page has to view it with the element width of the
// field behind it.
EXPORT(sr_batch_row_index) std::uint32_t sr_batch_row_index() { return ptr(g_reader->front_batch().row_index.data()); }
EXPORT(sr_batch_row_start) std::uint32_t sr_batch_row_start() { return ptr(g_reader->front_batch().row_cell_start.data()); }
EXPORT(sr_batch_cols) std::uint32_t sr_batch_cols() { return ptr(g_reader->front_batch().cell_col.data()); }
EXPORT(sr_batch_kinds) std::uint32_t sr_batch_kinds() { return ptr(g_reader->front_batch().cell_kind.data()); }
EXPORT(sr_batch_numbers) std::uint32_t sr_batch_numbers() { return ptr(g_reader->front_batch().cell_number.data()); }
EXPORT(sr_batch_text) std::uint32_t sr_batch_text() { return ptr(g_reader->front_batch().text.data()); }
EXPORT(sr_batch_text_bytes) std::uint32_t sr_batch_text_bytes() {
  return static_cast<std::uint32_t>(g_reader->front_batch().text.size());
}
EXPORT(sr_batch_text_offsets) std::uint32_t sr_batch_text_offsets() { return ptr(g_reader->front_batch().text_offsets.data()); }
EXPORT(sr_batch_texts) std::uint32_t sr_batch_texts() {
  // There is one offset more than there are texts, as text i lies between offsets i and i + 1:
  // four offsets mean three texts. The subtraction relies on at least one offset being present.
  return static_cast<std::uint32_t>(g_reader->front_batch().text_offsets.size() - 1);
}

EXPORT(sr_shared_text) std::uint32_t sr_shared_text() { return ptr(g_reader->shared_text().data()); }
EXPORT(sr_shared_text_bytes) std::uint32_t sr_shared_text_bytes() {
  return static_cast<std::uint32_t>(g_reader->shared_text().size());
}
EXPORT(sr_shared_offsets) std::uint32_t sr_shared_offsets() { return ptr(g_reader->shared_offsets().data()); }
EXPORT(sr_shared_count) std::uint32_t sr_shared_count() {
  // Counted as for the batch texts, with one closing offset; these strings hang on the reader
  // itself and not on the front batch.
  return static_cast<std::uint32_t>(g_reader->shared_offsets().size() - 1);
}

EXPORT(sr_has_sheet) int sr_has_sheet() { return g_reader->has_sheet() ? 1 : 0; }
// The four bounds below are bare numbers with no value set aside for "none", so this flag is what
// tells the page whether there is a range.
EXPORT(sr_has_range) int sr_has_range() { return g_reader->has_range() ? 1 : 0; }
EXPORT(sr_first_row) std::uint32_t sr_first_row() { return g_reader->first_row(); }
EXPORT(sr_last_row) std::uint32_t sr_last_row() { return g_reader->last_row(); }
EXPORT(sr_first_col) std::uint32_t sr_first_col() { return g_reader->first_column(); }
EXPORT(sr_last_col) std::uint32_t sr_last_col() { return g_reader->last_column(); }
