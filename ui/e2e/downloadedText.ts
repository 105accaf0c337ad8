// The text of a downloaded file. CSV downloads start with the UTF-8
// byte-order mark (for the spreadsheet program investigators open them with
// on Windows); it is no part of the text the checks compare.
export function downloadedText(bytes: Uint8Array): string {
  const text = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('utf8');
  return text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
}
