// Names of CDR analysis exports: the file-safe rule, and the base name from
// the file the investigator is looking at.
import { fileSafeName } from '../base/exportUtils';
import type { CdrFile } from './cdrFilters';

/** The shared file-safe rule (letters and digits kept, everything else "_") for any value. */
export function fileSafe(text: unknown): string {
  return fileSafeName(String(text ?? ''));
}

/** The active tab's file, else the single file under analysis, else "all_selected_files"; file-safe and lower-cased. */
export function exportFileLabel(uploadedFiles: readonly CdrFile[], activeFileTabId: string | null, filesToAnalyze: readonly CdrFile[]): string {
  const label = (f: CdrFile) => fileSafe(f.sourceName || f.name).toLowerCase();
  if (activeFileTabId) {
    const f = uploadedFiles.find((x) => x.id === activeFileTabId);
    return f ? label(f) : 'current_file';
  }
  if (filesToAnalyze.length === 1) return label(filesToAnalyze[0]);
  return 'all_selected_files';
}
