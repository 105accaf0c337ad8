// A writer (Gnumeric does) may leave one styled empty cell at the format's
// last cell, XFD1048576: the sheet is still only as large as its values, on
// the panels that read every row with blanks (SMS) and on the CDR panel.
import { describe, expect, it, vi } from 'vitest';
import { importSheetUpload, SMS_SOURCE } from './SheetUploadPanel';
import { importCdrUpload } from './CdrUploadPanel';
import { xlsxFromParts } from '../records/testing/xlsxParts';
import type { UploadedDataFile } from '../records/uploadedDataFile';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const CORNER = '<row r="1048576" s="1" customFormat="1"><c r="XFD1048576" s="1"/></row>';
const text = (ref: string, t: string) => `<c r="${ref}" t="inlineStr"><is><t>${t}</t></is></c>`;
const row = (r: number, texts: string[]) => `<row r="${r}">${texts.map((t, i) => text(`${String.fromCharCode(65 + i)}${r}`, t)).join('')}</row>`;

async function added<R>(run: (add: (f: UploadedDataFile<R>) => void) => Promise<unknown>): Promise<UploadedDataFile<R>> {
  const add = vi.fn();
  await run(add);
  expect(add).toHaveBeenCalledTimes(1);
  return add.mock.calls[0][0] as UploadedDataFile<R>;
}

describe('a styled empty cell at XFD1048576', () => {
  it('a 10-row SMS sheet gives its 9 records', async () => {
    let xml = row(1, ['Timestamp', 'A Party', 'B Party', 'Direction', 'Message Content']);
    for (let r = 2; r <= 10; r++) xml += row(r, [`2025-01-05 10:0${r - 2}:00`, '01711000111', `0181234500${r - 2}`, 'SMSMO', `message ${r}`]);
    const bytes = xlsxFromParts(xml + CORNER, { beforeSheetData: '<dimension ref="A1:XFD1048576"/>' });
    const file = await added((add) => importSheetUpload(new File([bytes], 'sms.xlsx'), 'SMS 1', SMS_SOURCE, () => {}, add as never));
    expect(file.records).toHaveLength(9);
    expect(file.records[8]).toMatchObject({ Content: 'message 10', rowIndex: 10 });
  });

  it('a 5,000-row CDR sheet gives its records', async () => {
    let xml = row(1, ['Start Time', 'A Party', 'B Party', 'Duration', 'Call Type']);
    for (let r = 2; r <= 5000; r++) xml += row(r, [`05/01/2025 10:${String(r % 60).padStart(2, '0')}:00`, '01711000111', '01812345000', String(r % 300), 'MOC']);
    const bytes = xlsxFromParts(xml + CORNER, { beforeSheetData: '<dimension ref="A1:XFD1048576"/>' });
    const file = await added((add) => importCdrUpload(new File([bytes], 'cdr.xlsx'), 'Case File 1', () => {}, add as never));
    expect(file.records).toHaveLength(4999);
    expect(file.headers).toHaveLength(5);
  }, 60_000);
});
