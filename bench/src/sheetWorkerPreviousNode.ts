// The previous worker for comparison: the general reader reads the whole
// sheet, then sends rows as structured clones 5,000 at a time when asked.
import { parentPort } from 'node:worker_threads';
import { parseExcelFromBuffer, type ParsedSheet } from '../../ui/records/readSpreadsheet';

let sheet: ParsedSheet | null = null;
let sent = 0;
function sendNext() {
  if (!sheet) return;
  if (sent < sheet.fullSheet.length) {
    const rows = sheet.fullSheet.slice(sent, sent + 5_000);
    sent += rows.length;
    parentPort?.postMessage({ rows });
  } else {
    parentPort?.postMessage({ headers: sheet.headers, rowCount: sheet.fullSheet.length });
    sheet = null;
  }
}
parentPort?.on('message', (data: { buffer?: ArrayBuffer; next?: boolean }) => {
  if (data.next) return sendNext();
  sheet = parseExcelFromBuffer(data.buffer!);
  sent = 0;
  sendNext();
});
