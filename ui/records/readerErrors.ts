// The workbook reader's failures in the investigator's words. The general
// reader's own texts ("Unsupported ZIP encryption", "End of data reached")
// say nothing to someone holding a damaged or locked file; the messages of
// the WebAssembly reader are already written for the panel and pass as they are.

export const EMPTY_FILE_TEXT = 'The file is empty (0 bytes); nothing to read.';
export const PASSWORD_PROTECTED_TEXT =
  'The workbook is password-protected. Open it in Excel, remove the password, save it and drop it again.';
export const DAMAGED_WORKBOOK_TEXT =
  'The workbook is damaged or incomplete (it may have been cut short while copying). Open it in Excel, save it again and drop the saved copy.';
export const NOT_A_SPREADSHEET_TEXT = 'This file is not a spreadsheet that can be read (.xlsx, .xls or .csv).';

const RULES: ReadonlyArray<[RegExp, string]> = [
  [/password|EncryptedPackage|encryption ?info|RC4|is encrypted/i, PASSWORD_PROTECTED_TEXT],
  // A damaged archive's header often has stray flag bits that this reader takes for encryption.
  [/zip|central directory|compress|inflate|deflate|invalid (stored|code|distance|block)|end of data|unexpected end|header signature|truncated|corrupt|CFB|sector|FAT/i, DAMAGED_WORKBOOK_TEXT],
  [/unsupported file|unrecognized|invalid html|not a spreadsheet|cannot find sheet|unknown file/i, NOT_A_SPREADSHEET_TEXT],
];

/** The text to show for a reader failure; messages already written for the panel are kept. */
export function readerFailureText(message: string): string {
  if (/^The (file|workbook) /.test(message)) return message;
  for (const [pattern, text] of RULES) if (pattern.test(message)) return text;
  return message;
}

const OLE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
// "EncryptedPackage" as the compound file's directory writes stream names (UTF-16LE).
const ENCRYPTED_PACKAGE = Array.from('EncryptedPackage').flatMap((ch) => [ch.charCodeAt(0), 0]);

function indexOf(bytes: Uint8Array, needle: readonly number[]): number {
  const first = needle[0];
  outer: for (let i = bytes.indexOf(first); i >= 0 && i <= bytes.length - needle.length; i = bytes.indexOf(first, i + 1)) {
    for (let k = 1; k < needle.length; k++) if (bytes[i + k] !== needle[k]) continue outer;
    return i;
  }
  return -1;
}

/**
 * Whether the bytes are an Office file locked with a password: Excel saves
 * such a workbook, whatever its extension, as a compound file holding an
 * "EncryptedPackage" stream.
 */
export function isPasswordProtectedWorkbook(bytes: Uint8Array): boolean {
  if (bytes.length < OLE.length || OLE.some((b, i) => bytes[i] !== b)) return false;
  return indexOf(bytes, ENCRYPTED_PACKAGE) >= 0;
}
