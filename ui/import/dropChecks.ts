// The checks every panel runs on a dropped file before reading it, with the
// texts an investigator can act on: the panel that fits a file of the wrong
// type, an empty file, a workbook locked with a password, and the size and
// magic-byte checks.
import { getFileExtension, validateFile, validateFileMagicBytes } from '../records/fileChecks';
import { EMPTY_FILE_TEXT, isPasswordProtectedWorkbook, PASSWORD_PROTECTED_TEXT } from '../records/readerErrors';
import { wrongTypeText } from './sheetKinds';
import { sniffTextEncoding } from '../records/textEncoding';

export const NOT_DELIMITED_TEXT = 'File content does not match .csv format (expected delimited text).';

/** Throws the text to show when the file must not be read. */
export async function checkDroppedFile(file: File, sizeLimitMB: number, extensions: readonly string[]): Promise<void> {
  const ext = getFileExtension(file.name);
  // An .xlsm is taken as an .xlsx: the types named are those of the panel's own texts.
  if (!extensions.includes(ext)) throw new Error(await wrongTypeText(file, extensions.filter((e) => e !== '.xlsm')));
  const check = validateFile(file, sizeLimitMB, extensions);
  if (!check.valid) throw new Error(check.error);
  if (file.size === 0) throw new Error(EMPTY_FILE_TEXT);
  if (ext === '.xlsx' || ext === '.xlsm' || ext === '.xls') {
    const head = new Uint8Array(await file.slice(0, 8).arrayBuffer().catch(() => new ArrayBuffer(0)));
    // A locked workbook is a compound file whatever its extension; say so before the magic-byte check calls it the wrong format.
    if (head[0] === 0xd0 && head[1] === 0xcf && isPasswordProtectedWorkbook(new Uint8Array(await file.arrayBuffer()))) {
      throw new Error(PASSWORD_PROTECTED_TEXT);
    }
    const bytes = await validateFileMagicBytes(file, ext);
    if (!bytes.valid) throw new Error(bytes.error);
  }
  if (ext === '.csv') {
    const head = new Uint8Array(await file.slice(0, 4096).arrayBuffer().catch(() => new ArrayBuffer(0)));
    // Delimited text in any encoding the readers decode; NUL bytes outside UTF-16 mean a binary file under a .csv name.
    if (sniffTextEncoding(head) === null) throw new Error(NOT_DELIMITED_TEXT);
  }
}
