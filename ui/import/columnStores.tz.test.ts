// The VoIP, Nagad and bKash panels keep a streamed file's records as
// columns, each record made when read. On generated call logs and
// statements (every header spelling the descriptions hold, upper-cased or
// in either Unicode form of the Bengali titles, blanks and "n/a" cells,
// split date and time, a second column for a field, columns of no field,
// amounts with separators and taka signs, statements without a header row)
// what the store gets must be the records the import of the whole file at
// once makes, key for key in the same order, and every list, filter,
// distinct value, total, removal and restore of a case must read the same
// from them (the views' sorts, exports and dashboards over such lists are
// checked beside them, in chat_voip and mobile_money).
import { describe, expect, it, vi } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import type { SheetRow } from '../records/readSpreadsheet';
import { sheetBytes } from '../records/testing/workbooks';
import { allSpellings, type SourceDescription } from '../records/sourceDescription';
import { fileRowsOf } from '../records/rowColumns';
import { flattenFileRecords, removeStoreFile, uniqueFieldValues } from '../records/fileStoreState';
import { selectedFileRecords } from '../records/useFileStore';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { indexedDbCaseKeeper } from '../records/caseKeeper';
import {
  buildVoipIpProfiles, computeVoipDashboardStats, filterVoipRecords, VOIP_DESCRIPTION, type VoipFilterState, type VoipRecord,
} from '../chat_voip';
import {
  BKASH_DESCRIPTION, bkashTimeText, filterBkashRecords, filterNagadRecords, NAGAD_DESCRIPTION, nagadTimeText, statementDateRange,
  type StatementFilterState,
} from '../mobile_money';
import { readStreamedUpload, type StreamedUpload } from './streamedUploads';
import { BKASH_STREAMED, BKASH_UPLOAD, importSourceUpload, NAGAD_STREAMED, NAGAD_UPLOAD, VOIP_STREAMED, VOIP_UPLOAD } from './otherSourceUploads';
import { randomFrom } from '../base/testing/randomFrom';

vi.spyOn(console, 'warn').mockImplementation(() => {});
vi.spyOn(console, 'error').mockImplementation(() => {});

type Kind = 'voip' | 'nagad' | 'bkash';
type Rec = Record<string, unknown> & { id: string; rowIndex: number; fileName: string; sourceFileId: string };

type Random = ReturnType<typeof randomFrom>;

const pad2 = (n: number) => String(n).padStart(2, '0');
const day = (i: number) => `2024-03-${pad2(1 + (i % 28))}`;
const clock = (i: number) => `${pad2(i % 24)}:${pad2((i * 7) % 60)}:${pad2((i * 13) % 60)}`;
const phone = (rng: Random) => `8801${7 + rng.int(3)}${String(rng.int(100_000_000)).padStart(8, '0')}`;

/** A title of the field as a sheet may write it: any of its spellings, upper-cased or decomposed at random. */
function spellingOf(desc: SourceDescription, field: string, rng: Random, not?: string): string {
  const spellings = allSpellings(desc.fields.find((f) => f.field === field)!).filter((s) => s !== not);
  const s = rng.pick(spellings);
  // Bengali titles come composed or decomposed; English ones in any case.
  return /[\u0980-\u09ff]/.test(s) ? (rng.chance(0.5) ? s.normalize('NFD') : s.normalize('NFC')) : rng.chance(0.3) ? s.toUpperCase() : s;
}

/** An amount cell and its value in paisa (null: no amount), written as statements write them. */
function amountCell(rng: Random): [unknown, number | null] {
  const paisa = rng.int(5_000_000);
  const whole = Math.floor(paisa / 100);
  const cents = pad2(paisa % 100);
  switch (rng.int(8)) {
    case 0: return [paisa / 100, paisa];
    case 1: return [`${whole.toLocaleString('en-US')}.${cents}`, paisa];
    case 2: return [`৳ ${whole.toLocaleString('en-US')}.${cents}`, paisa];
    case 3: return [`Tk. ${whole}.${cents}`, paisa];
    case 4: return [`${whole}`, whole * 100];
    case 5: return [rng.chance(0.5) ? '' : 'n/a', null];
    default: return [`${whole}.${cents}`, paisa];
  }
}

interface Sheet {
  rows: SheetRow[];
  /** The paisa of each sheet row's amount (by its 1-based row number), for the totals. */
  paisa: Map<number, number>;
}

/** Where the field's cells sit in the generated rows: its title, and each row's cell. */
type Column = [title: string, cell: (i: number) => unknown];

function sheetOf(kind: Kind, n: number, rng: Random): Sheet {
  const paisa = new Map<number, number>();
  const titles = rng.int(3);
  const rows: SheetRow[] = [];
  for (let t = 0; t < titles; t++) rows.push([t === 0 ? `${kind} export` : 'Period: 01-03-2024 to 28-03-2024']);
  const split = rng.chance(0.3);
  const blank = (p: number, v: unknown) => (rng.chance(p) ? (rng.chance(0.5) ? '' : 'n/a') : v);
  let columns: Column[];
  let amountAt = -1;
  let secondAmountAt = -1;
  const headerless = kind !== 'voip' && rng.chance(0.2);
  if (kind === 'voip') {
    const d = VOIP_DESCRIPTION;
    const directions = (i: number) => [`Outgoing call to ${phone(rng)} (IMO)`, `Incoming call from ${phone(rng)}`, 'Missed call', phone(rng), `incoming call from ${i}01711 (WhatsApp)`][rng.int(5)];
    columns = [
      ...(split ? ([['Call Date', (i) => day(i)], ['Start Time', (i) => blank(0.05, clock(i))]] as Column[]) : [[spellingOf(d, 'timestamp', rng, 'start time'), (i) => blank(0.1, `${day(i)} ${clock(i)}`)] as Column]),
      [spellingOf(d, 'sourcePhoneNumber', rng), () => (rng.chance(0.05) ? '' : phone(rng))],
      [spellingOf(d, 'direction', rng), (i) => blank(0.05, directions(i))],
      [spellingOf(d, 'ipAddress', rng), () => blank(0.15, `10.0.${rng.int(256)}.${rng.int(256)}`)],
      [spellingOf(d, 'durationMinutes', rng), () => [`${rng.int(30)}.5 min`, rng.int(90), '-', ''][rng.int(4)]],
    ];
  } else {
    const d = kind === 'nagad' ? NAGAD_DESCRIPTION : BKASH_DESCRIPTION;
    const f = kind === 'nagad'
      ? { time: 'TXN_DATE_TIME', id: 'TXN_ID', type: 'TXN_TYPE', amount: 'TXN_AMT', balance: 'AVAILABLE_BLC_AFTER_TXN' }
      : { time: 'transactionDate', id: 'trxId', type: 'trxType', amount: 'transactedAmount', balance: 'balance' };
    let amount: [unknown, number | null] = [null, null];
    const serial = kind === 'nagad' ? 'si' : 'sl';
    columns = [
      [spellingOf(d, serial, rng), (i) => i + 1],
      ...(split && !headerless
        ? ([['Date', (i) => day(i)], ['Time', (i) => clock(i)]] as Column[])
        : [[spellingOf(d, f.time, rng), (i) => blank(0.05, `${day(i)} ${clock(i)}`)] as Column]),
      [spellingOf(d, f.id, rng), (i) => (rng.chance(0.05) ? '' : `TX${100000 + i}`)],
      [spellingOf(d, f.type, rng), () => blank(0.05, rng.pick(['Send Money', 'Cash Out', 'Cash In', 'Payment Received', 'Airtime Topup', 'ক্যাশ আউট']))],
    ];
    if (kind === 'nagad') {
      columns.push(
        [spellingOf(d, 'STATEMENT_FOR_ACC', rng), () => '01711223344'],
        [spellingOf(d, 'TXN_WITH_ACC', rng), () => (rng.chance(0.1) ? 'SYSTEM' : phone(rng))],
        [spellingOf(d, 'CHANNEL', rng), () => blank(0.1, rng.pick(['App', 'USSD', 'মাধ্যম']))],
        [spellingOf(d, 'REFERENCE', rng), (i) => blank(0.3, `ref ${i}`)],
        [spellingOf(d, 'TXN_TYPE_DR_CR', rng), () => rng.pick(['CR', 'dr.', 'Credit', 'DEBIT', 'transfer', ''])],
      );
    } else {
      columns.push(
        [spellingOf(d, 'sender', rng), () => '01819556677'],
        [spellingOf(d, 'receiver', rng), () => blank(0.05, phone(rng))],
        [spellingOf(d, 'receiverName', rng), () => blank(0.5, 'Shop')],
        [spellingOf(d, 'reference', rng), (i) => blank(0.3, `ref ${i}`)],
      );
    }
    amountAt = columns.length;
    columns.push([spellingOf(d, f.amount, rng), () => (amount = amountCell(rng))[0]]);
    if (kind === 'bkash') columns.push([spellingOf(d, 'fee', rng), () => blank(0.3, rng.int(20))]);
    columns.push([spellingOf(d, f.balance, rng), () => amountCell(rng)[0]]);
    if (kind === 'nagad') columns.push([spellingOf(d, 'STATUS', rng), () => blank(0.1, 'Success')]);
    // A column of no field is kept under its own title; a second amount column fills the field where the first is blank.
    if (!headerless && rng.chance(0.5)) columns.push(['Agent Code', () => blank(0.4, `AG${rng.int(90)}`)]);
    if (!headerless && rng.chance(0.4)) {
      secondAmountAt = columns.length;
      columns.push([spellingOf(d, f.amount, rng, columns[amountAt][0]), () => (amount[1] === null && rng.chance(0.5) ? amountCell(rng)[0] : '')]);
    }
  }
  if (!headerless) rows.push(columns.map((c) => c[0]));
  for (let i = 0; i < n; i++) {
    if (rng.chance(0.03)) rows.push(columns.map(() => ''));
    rows.push(columns.map((c) => c[1](i)) as SheetRow);
  }
  // Amounts by sheet row, as the reader numbers the rows (blank rows counted); the second amount column where the first has none.
  const paisaOf = (cell: unknown) => {
    const text = typeof cell === 'number' ? String(cell) : String(cell ?? '').replace(/৳|,|tk\.?/gi, '').trim();
    return text !== '' && text !== 'n/a' && Number.isFinite(Number(text)) ? Math.round(Number(text) * 100) : undefined;
  };
  if (amountAt >= 0) rows.forEach((row, r) => {
    const p = paisaOf(row[amountAt]) ?? (secondAmountAt >= 0 ? paisaOf(row[secondAmountAt]) : undefined);
    if (p !== undefined) paisa.set(r + 1, p);
  });
  return { rows, paisa };
}

const UPLOADS: Record<Kind, StreamedUpload<Rec>> = {
  voip: VOIP_STREAMED as unknown as StreamedUpload<Rec>,
  nagad: NAGAD_STREAMED as unknown as StreamedUpload<Rec>,
  bkash: BKASH_STREAMED as unknown as StreamedUpload<Rec>,
};
const PANEL_UPLOADS = { voip: VOIP_UPLOAD, nagad: NAGAD_UPLOAD, bkash: BKASH_UPLOAD };
const SOURCE_NAMES: Record<Kind, string> = { voip: 'VoIP Source 1', nagad: 'Nagad Statement 1', bkash: 'bKash Statement 1' };

/** The panel's import of a file: the file it adds to the store, or null. */
async function panelImport(kind: Kind, file: File): Promise<UploadedDataFile<Rec> | null> {
  let added: UploadedDataFile<Rec> | null = null;
  await importSourceUpload(file, SOURCE_NAMES[kind], PANEL_UPLOADS[kind] as never, () => {}, (f) => (added = f as unknown as UploadedDataFile<Rec>));
  return added;
}

/** The object path the store's files are compared with: the import of the whole file at once, named as the panel names them. */
async function referenceFile(kind: Kind, file: File, stored: UploadedDataFile<Rec>): Promise<UploadedDataFile<Rec>> {
  const whole = await UPLOADS[kind].atOnce(file);
  // The panel gives fresh random ids: the reference takes the stored ones, row for row, once the rows are known to agree.
  expect(whole.records.map((r) => r.rowIndex)).toEqual(stored.records.map((r) => r.rowIndex));
  const records = whole.records.map((r, i) => ({ ...r, id: stored.records[i].id, sourceFileId: stored.id }));
  return { ...stored, records };
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

/** The records as they read, key order included. */
const asJson = (records: readonly object[]) => JSON.stringify(records);

function expectSameRecords(got: readonly object[], want: readonly object[]) {
  expect(got.length).toBe(want.length);
  expect([...got]).toStrictEqual([...want]);
  expect(asJson(got)).toBe(asJson(want));
}

/** Random filter states over the records' own values. */
function voipFilters(rng: Random, files: readonly UploadedDataFile<Rec>[], records: readonly Rec[]): VoipFilterState[] {
  const some = () => records[rng.int(Math.max(1, records.length))];
  return Array.from({ length: 6 }, (_, k) => ({
    searchTerm: k === 0 ? '' : rng.pick(['', String(some()?.sourcePhoneNumber ?? '').slice(-4), 'missed', 'imo', '10.0.1']),
    selectedFileIds: rng.chance(0.5) ? [] : [rng.pick(files).id],
    dateFrom: rng.chance(0.5) ? day(rng.int(28)) : undefined,
    dateTo: rng.chance(0.5) ? day(14 + rng.int(14)) : undefined,
    minDuration: rng.chance(0.3) ? rng.int(20) : undefined,
    maxDuration: rng.chance(0.3) ? 10 + rng.int(60) : undefined,
  }));
}

function statementFilters(kind: Kind, rng: Random, files: readonly UploadedDataFile<Rec>[], records: readonly Rec[]): StatementFilterState[] {
  const typeKey = kind === 'nagad' ? 'TXN_TYPE' : 'trxType';
  const dirKey = kind === 'nagad' ? 'TXN_TYPE_DR_CR' : 'transactionDirection';
  const valuesOf = (key: string) => [...new Set(records.map((r) => String(r[key] ?? '')))];
  return Array.from({ length: 6 }, (_, k) => ({
    searchTerm: k === 0 ? '' : rng.pick(['', 'cash', 'ref 1', 'TX1000', 'shop', '01711']),
    selectedFileIds: rng.chance(0.5) ? [] : [rng.pick(files).id],
    dateFrom: rng.chance(0.5) ? day(rng.int(28)) : undefined,
    dateTo: rng.chance(0.5) ? day(14 + rng.int(14)) : undefined,
    txnTypes: rng.chance(0.4) ? [rng.pick(valuesOf(typeKey))] : [],
    channels: kind === 'nagad' && rng.chance(0.3) ? [rng.pick(valuesOf('CHANNEL'))] : [],
    drCrTypes: rng.chance(0.4) ? [rng.pick(valuesOf(dirKey))] : [],
    minTxnAmount: rng.chance(0.3) ? rng.int(10_000) : null,
    maxTxnAmount: rng.chance(0.3) ? 10_000 + rng.int(40_000) : null,
  }));
}

const amountKey = (kind: Kind) => (kind === 'nagad' ? 'TXN_AMT' : 'transactedAmount');

/** Every view's reading of two stores, one of files kept as columns and one of the same records as objects. */
function expectSameReadings(kind: Kind, kept: UploadedDataFile<Rec>[], plain: UploadedDataFile<Rec>[], rng: Random) {
  const all = flattenFileRecords(kept);
  const allPlain = flattenFileRecords(plain);
  expectSameRecords(all, allPlain);
  const keys = new Set(['id', 'sourceFileId', 'fileName', 'rowIndex', 'no such field']);
  for (const r of allPlain) for (const k of Object.keys(r)) keys.add(k);
  for (const k of keys) expect(uniqueFieldValues(all, k), k).toEqual(uniqueFieldValues(allPlain, k));
  if (kind === 'voip') {
    const k = all as unknown as VoipRecord[];
    const p = allPlain as unknown as VoipRecord[];
    const profiles = buildVoipIpProfiles(k);
    expect(profiles).toStrictEqual(buildVoipIpProfiles(p));
    // A profile's calls are the calls from its address, in file order.
    for (const [ip, profile] of profiles) expectSameRecords(profile.records, p.filter((r) => r.ipAddress === ip));
    for (const f of voipFilters(rng, plain, allPlain)) {
      const got = filterVoipRecords(kept as never, f);
      const want = filterVoipRecords(plain as never, f);
      expectSameRecords(got, want);
      // The list holds the records that pass one by one, in file order.
      const passes = (r: Rec) => filterVoipRecords([{ id: r.sourceFileId, records: [r] }] as never, f).length === 1;
      expectSameRecords(want, flattenFileRecords(plain.filter((file) => f.selectedFileIds.length === 0 || f.selectedFileIds.includes(file.id))).filter(passes));
      expect(computeVoipDashboardStats(got)).toStrictEqual(computeVoipDashboardStats(want));
    }
    return;
  }
  const filter = kind === 'nagad' ? filterNagadRecords : filterBkashRecords;
  const timeOf = kind === 'nagad' ? nagadTimeText : bkashTimeText;
  expect(statementDateRange(kept, timeOf as never)).toEqual(statementDateRange(plain, timeOf as never));
  for (const f of statementFilters(kind, rng, plain, allPlain)) {
    const got = filter(selectedFileRecords(kept, f.selectedFileIds) as never, f) as unknown as Rec[];
    const want = filter(selectedFileRecords(plain, f.selectedFileIds) as never, f) as unknown as Rec[];
    expectSameRecords(got, want);
    // The list holds the records that pass one by one, in file order.
    expectSameRecords(want, selectedFileRecords(plain, f.selectedFileIds).filter((r) => filter([r] as never, f).length === 1));
    // Totals to the paisa.
    const sum = (list: readonly Rec[]) => list.reduce((s, r) => s + (typeof r[amountKey(kind)] === 'number' ? (r[amountKey(kind)] as number) : 0), 0);
    expect(sum(got)).toBe(sum(want));
  }
}

const fileOf = (rows: SheetRow[], name: string) => new File([sheetBytes(rows as unknown[][])], name);

describe('a streamed file kept as columns reads as the records of the whole file at once', () => {
  const cases = (['voip', 'nagad', 'bkash'] as const).flatMap((kind) => [1, 2, 3, 4, 5, 6].map((seed) => [kind, seed] as const));

  it.each(cases)('%s, seed %i', async (kind, seed) => {
    const rng = randomFrom(seed * 104_729 + kind.length);
    const sheets = [sheetOf(kind, 150 + rng.int(700), rng), sheetOf(kind, 150 + rng.int(300), rng)];
    const files = sheets.map((s, k) => fileOf(s.rows, `${kind}-${seed}-${k}.xlsx`));
    const kept: UploadedDataFile<Rec>[] = [];
    const plain: UploadedDataFile<Rec>[] = [];
    for (let k = 0; k < files.length; k++) {
      const streamed = await readStreamedUpload(files[k], UPLOADS[kind]);
      const stored = await panelImport(kind, files[k]);
      if (!stored) {
        // A sheet whose spellings made no record: the import at once makes none either.
        expect((await UPLOADS[kind].atOnce(files[k])).records).toEqual([]);
        continue;
      }
      if (streamed.how === 'streamed') expect(fileRowsOf(stored.records), 'kept as columns').toBeDefined();
      // Named by the panel: a random UUID each, the file's id as their source, the same object while held.
      const ids = stored.records.map((r) => r.id);
      expect(ids.every((id) => UUID.test(id))).toBe(true);
      expect(new Set(ids).size).toBe(ids.length);
      expect(stored.records.every((r) => r.sourceFileId === stored.id)).toBe(true);
      expect(stored.records[0]).toBe(stored.records[0]);
      const reference = await referenceFile(kind, files[k], stored);
      expectSameRecords(stored.records, reference.records);
      if (kind !== 'voip') {
        // Amounts to the paisa, against what the sheet wrote.
        const key = amountKey(kind);
        const paisaOf = sheets[k].paisa;
        for (const r of stored.records) if (typeof r[key] === 'number') expect(Math.round((r[key] as number) * 100), `row ${r.rowIndex}`).toBe(paisaOf.get(r.rowIndex));
      }
      kept.push(stored);
      plain.push(reference);
    }
    expect(kept.length, 'a file that makes records').toBeGreaterThan(0);
    expectSameReadings(kind, kept, plain, rng);
    // Removing a file leaves the other's records as they were.
    const state = { files: kept, filter: { selectedFileIds: kept.map((f) => f.id) }, activeTab: kept[0].id };
    const left = removeStoreFile(state, kept[0].id);
    const leftPlain = removeStoreFile({ ...state, files: plain }, plain[0].id);
    expectSameRecords(flattenFileRecords(left.files), flattenFileRecords(leftPlain.files));
  }, 120_000);
});

describe('a case kept and restored', () => {
  it.each(['voip', 'nagad', 'bkash'] as const)('%s: the kept copy read again gives the same records, named anew', async (kind) => {
    const rng = randomFrom(97 + kind.length);
    const file = fileOf(sheetOf(kind, 400, rng).rows, `${kind}.xlsx`);
    const keeper = indexedDbCaseKeeper(new IDBFactory());
    const first = await panelImport(kind, file);
    expect(first).not.toBeNull();
    const kept = await keeper.keep(kind, file, SOURCE_NAMES[kind]);
    await keeper.update(kept.key!, { fileId: first!.id });
    const [entry] = await keeper.list();
    const bytes = await keeper.read(entry.key);
    const again = await panelImport(kind, new File([bytes!], entry.name));
    expect(fileRowsOf(again!.records)).toBeDefined();
    const unnamed = (records: readonly Rec[]) => records.map((r) => ({ ...r, id: '', sourceFileId: '' }));
    expectSameRecords(unnamed(again!.records), unnamed(first!.records));
    expect(again!.records[0].id).not.toBe(first!.records[0].id);
  });
});

describe('a broken workbook dropped on a store that holds a file', () => {
  it.each(['voip', 'nagad', 'bkash'] as const)('%s: refused with the import at once\'s text, the store as it was', async (kind) => {
    const rng = randomFrom(131 + kind.length);
    const good = await panelImport(kind, fileOf(sheetOf(kind, 300, rng).rows, `${kind}.xlsx`));
    const before = asJson(good!.records);
    const bytes = new Uint8Array(sheetBytes(sheetOf(kind, 2000, rng).rows as unknown[][]));
    const broken = new File([bytes.slice(0, Math.floor(bytes.length * 0.6))], 'broken.xlsx');
    const text = await UPLOADS[kind].atOnce(broken).then(() => null, (e: Error) => e.message);
    expect(text).not.toBeNull();
    const add = vi.fn();
    await expect(importSourceUpload(broken, SOURCE_NAMES[kind], PANEL_UPLOADS[kind] as never, () => {}, add)).rejects.toThrow(text!);
    expect(add).not.toHaveBeenCalled();
    expect(asJson(good!.records)).toBe(before);
  });
});
