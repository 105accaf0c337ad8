// Checks every spreadsheet panel runs on a dropped file before reading it.

export interface FileCheckResult {
  valid: boolean;
  error?: string;
}

const BYTES_PER_MB = 1_048_576;
// A macro-enabled workbook (.xlsm) is an .xlsx archive with macros besides; they are never run.
const SPREADSHEET_EXTENSIONS = ['.xlsx', '.xlsm', '.xls'];

/** "." plus the lower-cased text after the last dot ("." plus the whole name when there is none). */
export function getFileExtension(name: string): string {
  return '.' + (name.split('.').pop() ?? '').toLowerCase();
}

export function validateFile(
  file: { name: string; size: number },
  maxSizeMB = 100,
  allowedExtensions: readonly string[] = SPREADSHEET_EXTENSIONS,
): FileCheckResult {
  if (file.size > maxSizeMB * BYTES_PER_MB) {
    return { valid: false, error: `File size exceeds ${maxSizeMB}MB limit. Please use a smaller file.` };
  }
  if (!allowedExtensions.includes(getFileExtension(file.name))) {
    return { valid: false, error: 'Invalid file type. Please upload .xlsx or .xls files.' };
  }
  return { valid: true };
}

/** Extensions admitted by the SMS and mobile-money panels, which also take delimited text. */
export const SPREADSHEET_AND_CSV_EXTENSIONS = [...SPREADSHEET_EXTENSIONS, '.csv'] as const;

async function readHead(file: Blob, count: number): Promise<Uint8Array> {
  return new Uint8Array(await file.slice(0, count).arrayBuffer());
}

/** Refuses a workbook whose first bytes do not match what its extension promises. */
export async function validateFileMagicBytes(file: Blob, extension: string): Promise<FileCheckResult> {
  let head: Uint8Array;
  try {
    head = await readHead(file, 8);
  } catch {
    return { valid: false, error: 'Could not read file for validation.' };
  }
  if (extension === '.xlsx' || extension === '.xlsm') {
    if (head.length < 2 || head[0] !== 0x50 || head[1] !== 0x4b) {
      return { valid: false, error: `File content does not match ${extension} format (expected ZIP).` };
    }
  } else if (extension === '.xls') {
    const ole = [0xd0, 0xcf, 0x11, 0xe0];
    if (head.length < 4 || ole.some((byte, i) => head[i] !== byte)) {
      return { valid: false, error: 'File content does not match .xls format (expected OLE).' };
    }
  }
  return { valid: true };
}

const SIZE_UNITS = ['Bytes', 'KB', 'MB', 'GB'];

export function formatFileSize(bytes: number): string {
  if (bytes === 0) return '0 Bytes';
  const n = Math.min(Math.floor(Math.log(bytes) / Math.log(1024)), SIZE_UNITS.length - 1);
  const value = Math.round((bytes / Math.pow(1024, n)) * 100) / 100;
  return `${value} ${SIZE_UNITS[n]}`;
}
