// CSV reading after RFC 4180: quoted cells may hold commas, line breaks and
// doubled quotes; lines end in LF or CR LF. A byte-order mark is skipped.

/** The rows of a CSV text, each a list of cells as written (untrimmed). */
export function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  const n = text.length;
  let rowHasContent = false;
  const endCell = () => {
    row.push(cell);
    cell = '';
  };
  const endRow = () => {
    endCell();
    rows.push(row);
    row = [];
    rowHasContent = false;
  };
  for (; i < n; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"') {
        if (text[i + 1] === '"') {
          cell += '"';
          i++;
        } else {
          quoted = false;
        }
      } else {
        cell += c;
      }
      continue;
    }
    if (c === '"' && cell === '') {
      quoted = true;
      rowHasContent = true;
    } else if (c === ',') {
      endCell();
      rowHasContent = true;
    } else if (c === '\n') {
      endRow();
    } else if (c === '\r') {
      if (text[i + 1] === '\n') i++;
      endRow();
    } else {
      cell += c;
      rowHasContent = true;
    }
  }
  if (quoted) throw new Error('Unterminated quoted cell');
  if (rowHasContent || cell !== '' || row.length > 0) endRow();
  return rows;
}
