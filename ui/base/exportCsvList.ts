// The CSV export of a view's list: an empty list says so instead of writing an
// empty file.
import { downloadCSV, type ExportTable } from './exportUtils';

export function exportCsvList(fileName: string, table: ExportTable, headers: readonly string[]): void {
  if (table.length === 0) {
    window.alert('No data to export.');
    return;
  }
  downloadCSV(fileName, table, headers);
}
