// What a view's CSV button does: the file, or a word that there is nothing
// to write (an empty file would look like a failed export).
import { downloadCSV, type ExportTable } from './exportUtils';

/** Writes the table as CSV; with no rows, says so instead ("No data to export." by default). */
export function downloadCsvOrAlert(fileName: string, table: ExportTable, headers?: readonly string[], emptyText = 'No data to export.'): void {
  if (table.length === 0) {
    window.alert(emptyText);
    return;
  }
  downloadCSV(fileName, table, headers);
}
