// The IPDR, SMS, VoIP, Nagad and bKash panels make their records as the reader's batches
// arrive; what they add must be exactly what the import of the whole file at
// once gives, field by field, row numbers and notes included: on generated
// sheets of every shape the parsers know (titles above the header, blank
// rows, split date and time columns, "n/a" cells), on workbooks of several
// sheets, on sheets whose later rows undo what the first rows decided, on a
// file the WebAssembly reader leaves to the general reader part-way, and on
// bad input, which leaves the store as it was.
import { describe, expect, it, vi } from 'vitest';
import type { SheetRow } from '../records/readSpreadsheet';
import { makeWorkbook, sheetBytes, workbookBytes } from '../records/testing/workbooks';
import { xlsxFromParts } from '../records/testing/xlsxParts';
import { importSheetStream, type SheetStreamResult } from '../records/streamedSheet';
import type { SheetBatchStream, SheetStreamItem } from '../records/largeFileReader';
import { BatchBuilder, CellKind, SheetAssembler, type CellBatch } from '../records/sheetCells';
import { parseSmsRows, smsReading } from '../sms';
import { readStreamedUpload, type StreamedUpload } from './streamedUploads';
import { fileRowsOf } from '../records/rowColumns';
import { importSheetUpload, IPDR_SOURCE, IPDR_STREAMED, SMS_SOURCE, SMS_STREAMED } from './SheetUploadPanel';
import { BKASH_STREAMED, BKASH_UPLOAD, importSourceUpload, NAGAD_STREAMED, NAGAD_UPLOAD, VOIP_STREAMED, VOIP_UPLOAD } from './otherSourceUploads';
import { randomFrom } from '../base/testing/randomFrom';

vi.spyOn(console, 'warn').mockImplementation(() => {});
vi.spyOn(console, 'error').mockImplementation(() => {});

type Kind = 'ipdr' | 'sms' | 'voip' | 'nagad' | 'bkash';
const UPLOADS: Record<Kind, StreamedUpload<object>> = {
  ipdr: IPDR_STREAMED as StreamedUpload<object>,
  sms: SMS_STREAMED as StreamedUpload<object>,
  voip: VOIP_STREAMED as StreamedUpload<object>,
  nagad: NAGAD_STREAMED as StreamedUpload<object>,
  bkash: BKASH_STREAMED as StreamedUpload<object>,
};
const KINDS: Kind[] = ['ipdr', 'sms', 'voip', 'nagad', 'bkash'];
const STATEMENTS = new Set<Kind>(['nagad', 'bkash']);
/** The header of the time-of-day half of a split time, by kind. */
const TIME_OF_DAY: Record<Kind, RegExp> = { ipdr: /^start time$/i, sms: /^starttime$/i, voip: /^start time$/i, nagad: /^time$/i, bkash: /^time$/i };

type Random = ReturnType<typeof randomFrom>;

const pad2 = (n: number) => String(n).padStart(2, '0');
const day = (i: number) => `2024-03-${pad2(1 + (i % 28))}`;
const clock = (i: number) => `${pad2(i % 24)}:${pad2((i * 7) % 60)}:${pad2((i * 13) % 60)}`;
const phone = (rng: Random) => `8801${7 + rng.int(3)}${String(rng.int(100_000_000)).padStart(8, '0')}`;

interface Shape {
  titles: number;
  split: boolean;
  blanks: number;
  /** Statements: amounts written with decimal commas ("1.500,50"). */
  comma?: boolean;
  /** Statements: no header row, the cells in the operator layout. */
  headerless?: boolean;
}

const amountText = (rng: Random, comma: boolean) => {
  const whole = 10 + rng.int(20_000);
  const cents = pad2(rng.int(100));
  if (comma) return whole >= 1000 ? `${Math.floor(whole / 1000)}.${String(whole % 1000).padStart(3, '0')},${cents}` : `${whole},${cents}`;
  return rng.chance(0.5) ? whole + rng.int(100) / 100 : `${whole.toLocaleString('en-US')}.${cents}`;
};

/** A sheet of the kind: title lines, the header row, then `n` data rows with blanks, gaps and "n/a" cells as the shape asks. */
function sheetOf(kind: Kind, n: number, rng: Random, shape: Shape): SheetRow[] {
  const rows: SheetRow[] = [];
  for (let t = 0; t < shape.titles; t++) rows.push([t === 0 ? `${kind.toUpperCase()} export` : `Period: 01-03-2024 to 28-03-2024`]);
  const blank = (width: number) => new Array<string>(width).fill('');
  if (kind === 'sms') {
    rows.push(shape.split ? ['SMS Date', 'StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'Text Format']
      : ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'Encoding']);
    for (let i = 0; i < n; i++) {
      if (rng.chance(shape.blanks)) rows.push(blank(7));
      const when = shape.split ? [day(i), clock(i)] : [`${day(i)} ${clock(i)}`];
      const direction = ['SMSMO', 'SMSMT', 'smsmt', 'Unknown', ''][rng.int(5)];
      const content = rng.chance(0.1) ? '' : `Message ${i} ${rng.int(1000)}`;
      rows.push([...when, rng.chance(0.05) ? '' : phone(rng), rng.chance(0.3) ? 'bKash' : phone(rng), direction, content, rng.chance(0.5) ? 'UCS2' : '']);
    }
  } else if (kind === 'ipdr') {
    rows.push(['MSISDN', 'IMSI', shape.split ? 'Session Date' : 'Start Time', shape.split ? 'Start Time' : 'End Time', 'Server IP', 'Server Port', 'Uplink Traffic(Byte)', 'Downlink Traffic(Byte)', 'Application Type', 'URL', 'Handset Model']);
    for (let i = 0; i < n; i++) {
      if (rng.chance(shape.blanks)) rows.push(blank(11));
      const times = shape.split ? [day(i), clock(i)] : [`${day(i)} ${clock(i)}`, `${day(i)} ${clock(i + 1)}`];
      rows.push([
        phone(rng), '470011234567890', ...times, `157.240.${rng.int(256)}.${rng.int(255)}`, rng.chance(0.1) ? 'N/A' : 443,
        rng.int(900_000), rng.chance(0.1) ? '1,234,567' : String(rng.int(9_000_000)), ['Facebook', 'WhatsApp', 'YouTube'][rng.int(3)],
        rng.chance(0.2) ? '' : `www.site${rng.int(50)}.com`, rng.chance(0.5) ? 'X1' : '',
      ]);
    }
  } else if (kind === 'nagad') {
    if (!shape.headerless) {
      rows.push(['SI.', ...(shape.split ? ['Date', 'Time'] : ['TXN_DATE_TIME']), 'TXN ID', 'TXN TYPE', 'STATEMENT_FOR_ACC', 'TXN_WITH_ACC', 'CHANNEL', 'REFERENCE', 'TXN_TYPE_DR_CR', 'TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'STATUS']);
    }
    for (let i = 0; i < n; i++) {
      if (rng.chance(shape.blanks)) rows.push(blank(13));
      const when = shape.split && !shape.headerless ? [day(i), clock(i)] : [`${day(i)} ${clock(i)}`];
      rows.push([
        i + 1, ...when, rng.chance(0.05) ? '' : `TXN${100000 + i}`, ['Send Money', 'Cash Out', 'Cash In', 'Payment'][rng.int(4)], '01711223344',
        rng.chance(0.1) ? 'SYSTEM' : phone(rng), 'App', rng.chance(0.3) ? '' : `ref ${i}`, ['CREDIT', 'DR', 'transfer', 'Cr.'][rng.int(4)],
        amountText(rng, !!shape.comma), amountText(rng, !!shape.comma), 'Success',
      ]);
    }
  } else if (kind === 'bkash') {
    if (!shape.headerless) {
      rows.push(['SL', 'Trx Id', 'Transaction Date', ...(shape.split ? ['Time'] : []), 'Trx Type', 'Sender', 'Receiver', 'Receiver Name', 'Reference', 'Transacted Amount', 'Fee', 'Balance']);
    }
    for (let i = 0; i < n; i++) {
      if (rng.chance(shape.blanks)) rows.push(blank(12));
      const when = shape.split && !shape.headerless ? [day(i), clock(i)] : [`${day(i)} ${clock(i)}`];
      rows.push([
        i + 1, `BK${rng.int(1e9)}`, ...when, ['Send Money', 'Cash Out', 'Cash In', 'Payment Received', 'Airtime Topup'][rng.int(5)], '01819556677', phone(rng),
        rng.chance(0.5) ? 'Shop' : '', rng.chance(0.3) ? '' : `ref ${i}`, rng.chance(0.03) ? 'n/a' : amountText(rng, !!shape.comma), rng.int(20), amountText(rng, !!shape.comma),
      ]);
    }
  } else {
    rows.push(shape.split ? ['Call Date', 'Start Time', 'Phone Number', 'Direction Name', 'IP Address', 'Duration (min)']
      : ['Date & Time', 'Phone Number', 'Direction Name', 'IP Address', 'Duration (min)']);
    for (let i = 0; i < n; i++) {
      if (rng.chance(shape.blanks)) rows.push(blank(6));
      const when = shape.split ? [day(i), clock(i)] : [`${day(i)} ${clock(i)}`];
      const direction = [`Outgoing call to ${phone(rng)} (IMO)`, `Incoming call from ${phone(rng)} (WhatsApp)`, 'Missed call', phone(rng)][rng.int(4)];
      rows.push([...when, rng.chance(0.05) ? '' : phone(rng), direction, `10.0.${rng.int(256)}.${rng.int(256)}`, rng.chance(0.1) ? '-' : `${rng.int(30)}.5 min`]);
    }
  }
  return rows;
}

const fileOf = (bytes: ArrayBuffer, name = 'records.xlsx') => new File([bytes], name);

/** The streamed reading and the at-once import of the same file, side by side. */
async function bothWays(kind: Kind, file: File): Promise<{ streamed: SheetStreamResult<object>; atOnce: { records: object[]; headers: string[]; notes: string[] } }> {
  const upload = UPLOADS[kind];
  const streamed = await readStreamedUpload(file, upload);
  const whole = await upload.atOnce(file);
  return { streamed, atOnce: { records: whole.records, headers: whole.headers, notes: whole.notes ?? [] } };
}

/** Statement records carry an id with a random part (the panel gives every record a fresh one): the rest is compared. */
const withoutIds = (records: readonly object[]) => records.map((r) => ({ ...r, id: String((r as { id: string }).id).replace(/-[a-z0-9]{5}$/, '') }));
/** A file kept as columns names its rows "<file name>-<row>" until the panel names every record anew: its ids are not compared. */
const unnamed = (records: readonly object[]) => records.map((r) => ({ ...r, id: 'named by the panel' }));

function expectSame(got: SheetStreamResult<object>, expected: { records: object[]; headers: string[]; notes: string[] }) {
  const ids = fileRowsOf(got.records) ? unnamed : withoutIds;
  expect(ids(got.records)).toEqual(ids(expected.records));
  expect(got.headers).toEqual(expected.headers);
  expect(got.notes).toEqual(expected.notes);
}

describe('records made as the batches arrive equal those of the file read at once', () => {
  // Seeds by kind and shape: long enough for the decisions to be taken on the first rows.
  const cases = KINDS.flatMap((kind) =>
    [1, 2, 3, 4].map((seed) => {
      const rng = randomFrom(seed * 7919 + kind.length);
      const shape: Shape = { titles: rng.int(3), split: seed % 2 === 0, blanks: [0, 0.02, 0.2, 0][seed - 1] };
      return [kind, seed, shape, 600 + rng.int(2500)] as const;
    }),
  );

  it.each(cases)('%s, seed %i %o, %i rows', async (kind, seed, shape, n) => {
    const rows = sheetOf(kind, n, randomFrom(seed), shape);
    const { streamed, atOnce } = await bothWays(kind, fileOf(sheetBytes(rows)));
    expect(streamed.how).toBe('streamed');
    expect(atOnce.records.length).toBeGreaterThan(n / 2);
    expectSame(streamed, atOnce);
  }, 60_000);

  it.each(KINDS)('%s: a sheet shorter than the rows the decisions need, decided on all its rows', async (kind) => {
    const rows = sheetOf(kind, 40, randomFrom(5), { titles: 1, split: true, blanks: 0.1 });
    const { streamed, atOnce } = await bothWays(kind, fileOf(sheetBytes(rows)));
    expect(streamed.how).toBe('streamed');
    expect(atOnce.records.length).toBeGreaterThan(10);
    expectSame(streamed, atOnce);
  });

  it.each(KINDS)('%s: a workbook of three sheets, two under the same header, read one after the other, the third named as not read', async (kind) => {
    const rng = randomFrom(11);
    const first = sheetOf(kind, 700, rng, { titles: 0, split: false, blanks: 0.05 });
    const header = first[0];
    const second = [header, ...sheetOf(kind, 300, rng, { titles: 0, split: false, blanks: 0 }).slice(1)];
    const other = [['Tower', 'Latitude', 'Longitude'], ['T1', 23.7, 90.4]];
    const file = fileOf(workbookBytes(makeWorkbook(first, second, other)));
    const { streamed, atOnce } = await bothWays(kind, file);
    expect(streamed.how).toBe('streamed');
    expect(atOnce.notes).toEqual(['records.xlsx: 2 sheets read: Sheet1, Sheet2', 'records.xlsx: the sheet "Sheet3" was not read: its columns are not this panel\'s']);
    expectSame(streamed, atOnce);
  }, 60_000);

  it.each(KINDS)('%s: a cell far down to the right of the first rows\' columns: imported again at once', async (kind) => {
    const rows = sheetOf(kind, 900, randomFrom(13), { titles: 0, split: false, blanks: 0 });
    rows[800] = [...rows[800], ...new Array<string>(4).fill(''), 'late remark'];
    const { streamed, atOnce } = await bothWays(kind, fileOf(sheetBytes(rows)));
    expect(streamed.how).toBe('at once');
    expectSame(streamed, atOnce);
  }, 60_000);

  it.each(KINDS)('%s: a time sample the first rows do not fill (a time-of-day column blank at first) is decided on more rows', async (kind) => {
    const rows = sheetOf(kind, 1500, randomFrom(17), { titles: 0, split: true, blanks: 0 });
    const timeAt = rows[0].findIndex((h) => TIME_OF_DAY[kind].test(String(h)));
    expect(timeAt).toBeGreaterThanOrEqual(0);
    for (let r = 1; r < 700; r++) rows[r][timeAt] = '';
    const { streamed, atOnce } = await bothWays(kind, fileOf(sheetBytes(rows)));
    expect(streamed.how).toBe('streamed');
    expectSame(streamed, atOnce);
    // The times below the blank stretch are the two columns joined.
    expect(JSON.stringify(streamed.records.slice(-3))).toMatch(/2024-03-\d\dT/);
  }, 60_000);
});

describe('statements: decisions only the whole sheet can take', () => {
  it.each(['nagad', 'bkash'] as const)('%s: amounts with decimal commas are known only at the end: the file is imported at once, the amounts read whole', async (kind) => {
    const rows = sheetOf(kind, 800, randomFrom(41), { titles: 0, split: false, blanks: 0, comma: true });
    const { streamed, atOnce } = await bothWays(kind, fileOf(sheetBytes(rows)));
    expect(streamed.how).toBe('at once');
    expectSame(streamed, atOnce);
    const amount = kind === 'nagad' ? 'TXN_AMT' : 'transactedAmount';
    expect(streamed.records.some((r) => !Number.isInteger((r as Record<string, number>)[amount]))).toBe(true);
  }, 60_000);

  it.each(['nagad', 'bkash'] as const)('%s: a comma in the first rows\' amounts only, the later ones written with points: streamed', async (kind) => {
    const rows = sheetOf(kind, 800, randomFrom(43), { titles: 0, split: false, blanks: 0 });
    // "1,500" fits both readings; a later "2.5" keeps the point.
    for (let r = 1; r < 50; r++) rows[r] = rows[r].map((v, j) => (String(rows[0][j]).match(/amt|amount/i) ? '1,500' : v));
    const { streamed, atOnce } = await bothWays(kind, fileOf(sheetBytes(rows)));
    expect(streamed.how).toBe('streamed');
    expectSame(streamed, atOnce);
  }, 60_000);

  it.each(['nagad', 'bkash'] as const)('%s: a statement without a header row, read in the operator layout', async (kind) => {
    const rows = sheetOf(kind, 900, randomFrom(47), { titles: 0, split: false, blanks: 0.02, headerless: true });
    const { streamed, atOnce } = await bothWays(kind, fileOf(sheetBytes(rows)));
    expect(atOnce.records.length).toBeGreaterThan(400);
    expectSame(streamed, atOnce);
  }, 60_000);

  it('nagad: a serial title far down a sheet without a header row moves the header there, as at once', async () => {
    const rows = sheetOf('nagad', 900, randomFrom(53), { titles: 0, split: false, blanks: 0, headerless: true });
    rows.splice(700, 0, ['SI.', 'when', 'what']);
    const { streamed, atOnce } = await bothWays('nagad', fileOf(sheetBytes(rows)));
    expect(atOnce.records.length).toBeGreaterThan(100);
    expect(atOnce.records.length).toBeLessThan(300);
    expectSame(streamed, atOnce);
  }, 60_000);
});

/** A sheet of inline texts, `prefixedAt` in a prefixed row element (a form the WebAssembly reader leaves to the general reader). */
function inlineSheet(rows: readonly SheetRow[], prefixedAt: number): ArrayBuffer {
  const esc = (t: string) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  const col = (j: number) => String.fromCharCode(65 + j);
  let xml = '';
  rows.forEach((row, i) => {
    const r = i + 1;
    const cells = row.map((v, j) => (v === '' ? '' : `<c r="${col(j)}${r}" t="inlineStr"><is><t>${esc(String(v))}</t></is></c>`)).join('');
    xml += r === prefixedAt ? `<x:row xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" r="${r}">${cells}</x:row>` : `<row r="${r}">${cells}</row>`;
  });
  return xlsxFromParts(xml);
}

describe('a file the WebAssembly reader leaves to the general reader', () => {
  it.each(KINDS.flatMap((kind) => [[kind, 5000], [kind, 3]] as const))('%s, left at row %i: the withdrawn rows are decided again on the general reader\'s, every record once', async (kind, at) => {
    const rows = sheetOf(kind, 6000, randomFrom(23), { titles: 0, split: false, blanks: 0 }).map((r) => r.map(String));
    const { streamed, atOnce } = await bothWays(kind, fileOf(inlineSheet(rows, at)));
    expect(streamed.how).toBe('streamed');
    expect(atOnce.records.length).toBeGreaterThan(3000);
    expectSame(streamed, atOnce);
  }, 120_000);
});

describe('rows out of order', () => {
  /** Batches of `rows` with the sheet row of each from `rowNumbers`. */
  function itemsOf(rows: readonly SheetRow[], rowNumbers: readonly number[], batchRows: number): SheetStreamItem[] {
    const items: SheetStreamItem[] = [];
    const builder = new BatchBuilder((batch: CellBatch) => items.push({ batch, progress: 0 }), batchRows);
    rows.forEach((row, i) => {
      builder.startRow(rowNumbers[i] - 1);
      row.forEach((v, c) => (v === '' ? builder.cell(c, CellKind.Blank, 0) : builder.textCell(c, CellKind.Text, String(v))));
      builder.endRow();
    });
    builder.flush();
    const width = Math.max(...rows.map((r) => r.length));
    items.push({ end: true, range: { firstRow: 0, lastRow: Math.max(...rowNumbers) - 1, firstCol: 0, lastCol: width - 1 }, sheet: true });
    return items;
  }
  const streamOf = (items: readonly SheetStreamItem[]): SheetBatchStream => {
    let at = 0;
    return { next: async () => items[at++], stop: () => {} };
  };

  it('a row written again after the rows were let go: the SMS file is imported again at once, as its whole reading keeps the row\'s last form', async () => {
    const rows = sheetOf('sms', 700, randomFrom(29), { titles: 0, split: false, blanks: 0 });
    const numbers = rows.map((_, i) => i + 1);
    rows.splice(600, 0, ['2024-03-09 10:00:00', '8801711000111', '8801811000222', 'SMSMO', 'written again', '']);
    numbers.splice(600, 0, 50);
    const items = itemsOf(rows, numbers, 100);
    // The at-once reading keeps blank rows: the assembler that keeps them, as the worker's reading does.
    const keeping = new SheetAssembler(true);
    for (const item of items) if ('batch' in item) keeping.addBatch(item.batch);
    const atOnce = await parseSmsRows(await keeping.finishRowsWithBlanks((items[items.length - 1] as Extract<SheetStreamItem, { end: true }>).range), { name: 'sms.xlsx' });
    const file = new File([], 'sms.xlsx');
    const got = await importSheetStream(streamOf(items), {
      file, check: () => {}, reading: (r) => smsReading(r, file), atOnce: async () => atOnce, laterRowsNumberedOn: true,
    });
    expect(got.how).toBe('at once');
    expect(got.records).toEqual(atOnce.records);
    expect(atOnce.records.find((r) => r.rowIndex === 50)?.Content).toBe('written again');
  });
});

describe('bad input leaves the store as it was', () => {
  const CDR_ROWS: SheetRow[] = [
    ['Start Time', 'Operator', 'A Party', 'B Party', 'Duration', 'Call Type', 'Network', 'MCC', 'MNC', 'LAC', 'Cell ID', 'IMEI', 'IMSI', 'Address'],
    ...Array.from({ length: 300 }, (_, i) => [`2024-03-01 ${clock(i)}`, 'GP', '01711000111', `0181${String(1000000 + i).slice(-7)}`, String(i % 300), 'MOC', '4G', '470', '01', '12', String(3000 + (i % 9)), '356938035643809', '470010123456789', `Road ${i % 30}`]),
  ];
  const run: Record<Kind, (file: File, add: (f: unknown) => void) => Promise<unknown>> = {
    ipdr: (f, add) => importSheetUpload(f, 'IPDR Source 1', IPDR_SOURCE as never, () => {}, add as never),
    sms: (f, add) => importSheetUpload(f, 'SMS Data 1', SMS_SOURCE as never, () => {}, add as never),
    voip: (f, add) => importSourceUpload(f, 'VoIP Source 1', VOIP_UPLOAD, () => {}, add as never),
    nagad: (f, add) => importSourceUpload(f, 'Nagad Statement 1', NAGAD_UPLOAD, () => {}, add as never),
    bkash: (f, add) => importSourceUpload(f, 'bKash Statement 1', BKASH_UPLOAD, () => {}, add as never),
  };
  const damaged = () => {
    const bytes = new Uint8Array(sheetBytes(sheetOf('sms', 2000, randomFrom(31), { titles: 0, split: false, blanks: 0 })));
    return bytes.slice(0, Math.floor(bytes.length * 0.6)).buffer as ArrayBuffer;
  };

  it.each(KINDS.flatMap((kind) => [[kind, 'a CDR workbook', () => sheetBytes(CDR_ROWS)], [kind, 'a cut-off workbook', damaged]] as const))(
    '%s panel, %s: refused with the at-once import\'s text, nothing added',
    async (kind, _what, bytes) => {
      const file = fileOf(bytes());
      const atOnce = await UPLOADS[kind].atOnce(file).then(() => null, (e: Error) => e.message);
      expect(atOnce).not.toBeNull();
      const add = vi.fn();
      await expect(run[kind](file, add)).rejects.toThrow(atOnce!);
      expect(add).not.toHaveBeenCalled();
    },
    60_000,
  );

  // Every row lacks what makes it a record: every IPDR cell "N/A", no SMS text, no VoIP caller.
  const emptied: Record<Kind, (row: SheetRow, header: SheetRow) => SheetRow> = {
    ipdr: (row) => row.map(() => 'N/A'),
    sms: (row, header) => row.map((v, j) => (header[j] === 'Message Content' ? '' : v)),
    voip: (row, header) => row.map((v, j) => (header[j] === 'Phone Number' ? '' : v)),
    nagad: (row, header) => row.map((v, j) => (header[j] === 'TXN ID' ? '' : v)),
    bkash: (row, header) => row.map((v, j) => (header[j] === 'Transacted Amount' ? '' : v)),
  };
  it.each(KINDS)('%s panel: a file whose rows make no record adds nothing and says so', async (kind) => {
    const [header, ...body] = sheetOf(kind, 300, randomFrom(37), { titles: 0, split: false, blanks: 0 });
    const rows = [header, ...body.map((r) => emptied[kind](r, header))];
    const add = vi.fn();
    const outcome = await run[kind](fileOf(sheetBytes(rows)), add);
    expect(outcome).toMatchObject({ status: 'warning', message: 'File appears empty or invalid format.' });
    expect(add).not.toHaveBeenCalled();
  });
});
