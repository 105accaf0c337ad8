// Scans the first sheet of an .xlsx natively and prints rows, cells and time
// as one JSON line: sheet_scan <file.xlsx>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "sheet_reader/native_inflate.h"

// Sums each batch's counts as the reader hands it over, so no rows are kept; stdout gets the JSON
// only on success, while errors go to stderr with exit code 2 or 1.
int main(int argc, char** argv) {
  using namespace kestrium::sheet;
  if (argc != 2) {
    std::fprintf(stderr, "usage: sheet_scan <file.xlsx>\n");
    return 2;
  }
  // Started before the file is loaded, so scanMs includes reading it from disk.
  auto start = std::chrono::steady_clock::now();
  std::ifstream in(argv[1], std::ios::binary);
  // A path that cannot be opened yields zero bytes, which the reader then refuses as an incomplete
  // workbook.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SheetReader reader;
  std::uint64_t rows = 0, cells = 0;
  ReadStatus status = read_xlsx_natively(reader, bytes, [&](const CellBatch& b) {
    rows += b.rows();
    cells += b.cells();
  });
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Unsupported ends here too, not just Failed.
  if (status != ReadStatus::Ok) {
    std::fprintf(stderr, "sheet_scan: %s\n", reader.message().c_str());
    return 1;
  }
  std::printf("{\"rows\":%llu,\"cells\":%llu,\"inflatedBytes\":%llu,\"scanMs\":%.0f}\n",
              static_cast<unsigned long long>(rows), static_cast<unsigned long long>(cells),
              static_cast<unsigned long long>(reader.inflated_bytes()), ms);
  return 0;
}
