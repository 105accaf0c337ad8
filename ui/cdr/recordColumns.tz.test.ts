import { describe, expect, it } from 'vitest';
import { buildTowerIndex, lookupTower, type TowerRecord } from '../location';
import { parseDate } from '../base/dateUtils';
import { isValidCDRRecord, type CdrRecord } from './cdrRecord';
import { enrichedRecords, filterCdrRecordsTimed, freshCdrFilterState, type CdrFile } from './cdrFilters';
import { removeRecordsFromFiles } from './removeRecords';
import { cdrTexts } from './textIds';
import { seededRandom } from '../base/seededRandom';
import {
  cellIdSteps, listColumnsOf, NEEDS_ADDRESS, NEEDS_LATITUDE, NEEDS_LONGITUDE, recordColumns, recordColumnSteps, recordTimeReader, usageClassOf, validRecordTime, USAGE_CALL, USAGE_INCOMING_CALL, USAGE_INCOMING_SMS, USAGE_OUTGOING_CALL,
  USAGE_OUTGOING_SMS, USAGE_SMS,
} from './recordColumns';
import { enrichCdrRecordFromTowerDb, placeRecords } from './towerEnrichment';
import { markWholeRecords, newWholeRecord } from './wholeRecord';
import { CANONICAL_CDR_FIELDS } from './cdrRecord';
import { isCallUsage, isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS, isSMSUsage } from '../records/usageTypes';

let x = 11;
const rand = (k: number) => ((x = (x * 1103515245 + 12345) % 2147483648), Math.floor((x / 2147483648) * k));
const pick = <T,>(l: readonly T[]) => l[rand(l.length)];

/** Records with every kind of text the columns read, bad ones included. */
function generated(count: number): CdrRecord[] {
  return Array.from({ length: count }, (_, i) => {
    const r: Record<string, unknown> = {
      id: `g${i}`, sourceFileId: 'g', fileName: 'g.xlsx', rowIndex: i + 2,
      START_DTTIME: pick(['2026-03-07 10:00:00', '07/03/2026 23:59:59', '2026-03-07T04:00:00.000Z', '20260308101500', 'N/A', '', '  ', '2026-02-30 10:00:00', ' 2026-03-09 08:00:00 ']),
      PROVIDER_NAME: 'GP', APARTY: pick(['8801711000001', '', ' ']), BPARTY: pick(['8801811000002', '']),
      CALL_DURATION: pick(['60', '0', '', '12abc', 'x', ' 7', '-3', '1e3', '007', '123456789', '1234567890123', '+5', '4 ']),
      USAGE_TYPE: pick(['MOC', 'MTC', 'SMSMO', 'SMSMT', '', ' ', 'Voice Call Out', 'sms in', 'DATA', 'moc']),
      NETWORK_TYPE: pick(['4G', '2G', '', '3G']), MCCSTARTA: '470', MNCSTARTA: '01',
      LACSTARTA: pick(['123', '0123', ' 123 ', '300', '400', '999', '', ' ']), CISTARTA: pick(['45', '045', '9', '1', '', '7']),
      IMEI: '', IMSI: '', ADDRESS: pick(['', 'n/a', ' N/A ', 'Mirpur Road', '  ', 'n/a ', 'N/A\t', 'na', ' Road 7 ']),
    };
    const fix = rand(5);
    if (fix === 1) r.latitude = 23.7;
    if (fix === 2) r.latitude = 0;
    if (fix === 3) { r.latitude = 23.7; r.longitude = NaN; }
    if (fix === 4) { r.latitude = 22.1; r.longitude = 91.8; }
    return r as CdrRecord;
  });
}

const towersA: TowerRecord[] = [
  { id: 'a', lac: '123', ci: '45', latitude: 23.81, longitude: 90.41, address: 'Shapla Bazar, Sadar, Dhaka' },
  { id: 'b', lac: '300', ci: '9', latitude: 0, longitude: 0, address: 'No fix yet' },
  { id: 'c', lac: '400', ci: '1', latitude: 22.3, longitude: 91.7 },
];
// The replacing list: one tower moved, one gone, one new, one without coordinates.
const towersB: TowerRecord[] = [
  { id: 'a2', lac: '0123', ci: '045', latitude: 24.0, longitude: 90.0, address: 'Moved site' },
  { id: 'c2', lac: '400', ci: '1', latitude: NaN, longitude: 91.7, address: 'Half a fix' },
  { id: 'd', lac: '999', ci: '7', latitude: 21.0, longitude: 92.0, address: '' },
];
const lookupOf = (towers: TowerRecord[]) => {
  const index = buildTowerIndex(towers);
  return (lac: unknown, ci: unknown) => lookupTower(index, lac, ci);
};

describe('record columns', () => {
  const records = generated(3000);
  const c = recordColumns(records);

  it('hold what each record gives when read on its own, bad texts included', () => {
    for (let i = 0; i < records.length; i++) {
      const r = records[i];
      const ok = isValidCDRRecord(r);
      expect(c.valid[i]).toBe(ok ? 1 : 0);
      expect(c.time[i]).toBe(ok ? parseDate(r.START_DTTIME)!.getTime() : NaN);
      expect(c.duration[i]).toBe(parseInt(String(r.CALL_DURATION), 10));
      expect(c.usageValues[c.usage[i]]).toBe(r.USAGE_TYPE);
      expect(c.networkValues[c.network[i]]).toBe(r.NETWORK_TYPE);
      expect([cdrTexts.texts[c.aParty[i]], cdrTexts.texts[c.bParty[i]]]).toEqual([r.APARTY, r.BPARTY]);
      const lac = r.LACSTARTA.trim();
      const ci = r.CISTARTA.trim();
      if (!lac || !ci) expect(c.cellKey[i]).toBe(-1);
      else expect([c.keyLacs[c.cellKey[i]], c.keyCells[c.cellKey[i]]]).toEqual([lac, ci]);
    }
    // Both kinds occur: the generated texts reach every branch.
    expect(c.valid.includes(0) && c.valid.includes(1)).toBe(true);
    expect(new Set(c.keyLacs).size).toBeLessThan(c.keyLacs.length);
  });

  it('hold the same for neighbours that share their usage, network and cell, as a subscriber\'s file has them', () => {
    // Runs of records repeating the fields of one record, the run's first record read afresh each time.
    const runs = generated(600).flatMap((r, i) => Array.from({ length: 1 + (i % 4) }, (_, k) => ({ ...r, id: `${r.id}-${k}`, BPARTY: k % 2 ? '' : r.BPARTY })));
    const columns = recordColumns(runs);
    for (let i = 0; i < runs.length; i++) {
      const r = runs[i];
      expect(columns.usageValues[columns.usage[i]]).toBe(r.USAGE_TYPE);
      expect(columns.networkValues[columns.network[i]]).toBe(r.NETWORK_TYPE);
      expect(cdrTexts.texts[columns.bParty[i]]).toBe(r.BPARTY);
      const lac = r.LACSTARTA.trim();
      const ci = r.CISTARTA.trim();
      if (!lac || !ci) expect(columns.cellKey[i]).toBe(-1);
      else expect([columns.keyLacs[columns.cellKey[i]], columns.keyCells[columns.cellKey[i]]]).toEqual([lac, ci]);
      expect([cdrTexts.texts[columns.lac[i]], cdrTexts.texts[columns.cell[i]]]).toEqual([lac, ci]);
    }
  });

  it('name every party, LAC and cell by its text, for tens of thousands of distinct numbers in any spelling', () => {
    // Digit texts of every length (leading zeros, past fifteen digits), with blanks, signs and letters, and non-texts.
    const random = seededRandom(61);
    const draw = (k: number) => Math.floor(random() * k);
    const digits = (n: number) => Array.from({ length: n }, () => String(draw(10))).join('');
    // A few hundred numbers written with up to three leading zeros: texts of one value and several lengths.
    const pool = Array.from({ length: 300 }, () => digits(1 + draw(12)));
    const spelling = (): unknown => {
      const d = digits(1 + draw(18));
      switch (draw(10)) {
        case 8:
        case 9: return '0'.repeat(draw(4)) + pool[draw(pool.length)];
        case 0: return ` ${d}`;
        case 1: return `${d} `;
        case 2: return `+${d}`;
        case 3: return `0${d}`;
        case 4: return `${d}a`;
        case 5: return draw(2) ? Number(d.slice(0, 9)) : '';
        default: return d;
      }
    };
    const many = Array.from({ length: 40_000 }, (_, i) => {
      const r = { ...records[i % records.length], id: `m${i}`, APARTY: spelling(), BPARTY: spelling(), LACSTARTA: spelling(), CISTARTA: spelling() };
      return r as unknown as CdrRecord;
    });
    // Read twice over (two arrays), so the second reading finds what the first put in the tables.
    for (const [list, stepped] of [[many, false], [many.slice(0, 20_000).reverse(), true]] as const) {
      const columns = recordColumns(list);
      // The LAC and cell ids are written when first read: at once, or in the steps a tool takes.
      if (stepped) expect([...cellIdSteps(columns)].length).toBeGreaterThan(0);
      const text = (v: unknown) => (typeof v === 'string' ? v : v == null ? '' : String(v));
      for (let i = 0; i < list.length; i++) {
        const r = list[i] as unknown as Record<string, unknown>;
        expect(cdrTexts.texts[columns.aParty[i]]).toBe(text(r.APARTY));
        expect(cdrTexts.texts[columns.bParty[i]]).toBe(text(r.BPARTY));
        const lac = text(r.LACSTARTA).trim();
        const ci = text(r.CISTARTA).trim();
        expect([cdrTexts.texts[columns.lac[i]], cdrTexts.texts[columns.cell[i]]]).toEqual([lac, ci]);
        if (!lac || !ci) expect(columns.cellKey[i]).toBe(-1);
        else expect([columns.keyLacs[columns.cellKey[i]], columns.keyCells[columns.cellKey[i]]]).toEqual([lac, ci]);
      }
      // One key per distinct pair.
      const pairs = new Set(columns.keyLacs.map((l, k) => `${l}\u0000${columns.keyCells[k]}`));
      expect(pairs.size).toBe(columns.keyLacs.length);
      expect(columns.keyLacs.length).toBeGreaterThan(10_000);
    }
  });

  it('mark what a tower would fill: a blank or "n/a" address in any spacing, a missing or zero coordinate', () => {
    for (let i = 0; i < records.length; i++) {
      const r = records[i];
      const address = String(r.ADDRESS).trim();
      const lacks = (v: unknown) => typeof v !== 'number' || Number.isNaN(v) || v === 0;
      const needs = (address === '' || address.toLowerCase() === 'n/a' ? NEEDS_ADDRESS : 0) | (lacks(r.latitude) ? NEEDS_LATITUDE : 0) | (lacks(r.longitude) ? NEEDS_LONGITUDE : 0);
      expect(c.needs[i]).toBe(needs);
    }
    expect(new Set(records.map((r) => r.ADDRESS)).size).toBe(9);
  });

  it('give each usage type the answers of the usage predicates', () => {
    const predicates: Array<[number, (v: { USAGE_TYPE?: unknown }) => boolean]> = [
      [USAGE_OUTGOING_CALL, isOutgoingCall], [USAGE_INCOMING_CALL, isIncomingCall], [USAGE_OUTGOING_SMS, isOutgoingSMS],
      [USAGE_INCOMING_SMS, isIncomingSMS], [USAGE_CALL, isCallUsage], [USAGE_SMS, isSMSUsage],
    ];
    for (let i = 0; i < records.length; i++) {
      for (const [bit, test] of predicates) expect((c.usageClass[i] & bit) !== 0).toBe(test(records[i]));
    }
    expect(usageClassOf(undefined)).toBe(0);
    expect(usageClassOf('MOC')).toBe(USAGE_OUTGOING_CALL | USAGE_CALL);
  });

  it('are the same built in steps', () => {
    const more = [...records, ...records, ...records];
    const steps = recordColumnSteps(more);
    let r = steps.next();
    let yields = 0;
    for (; !r.done; r = steps.next()) yields++;
    expect(yields).toBe(1);
    const got = r.value;
    const thrice = <T,>(a: ArrayLike<T>) => [...Array.from(a), ...Array.from(a), ...Array.from(a)];
    for (const k of ['valid', 'time', 'duration', 'usage', 'network', 'cellKey', 'needs', 'usageClass'] as const) {
      expect(Array.from(got[k])).toEqual(thrice(c[k]));
    }
    expect([got.keyLacs, got.keyCells, got.usageValues, got.networkValues]).toEqual([c.keyLacs, c.keyCells, c.usageValues, c.networkValues]);
  });
});

/** Placement written out record by record, with a spread copy: the oracle of both placement paths. */
function placedOne(record: CdrRecord, lookup: ReturnType<typeof lookupOf>, towerCount: number): CdrRecord {
  const blank = (v: unknown) => v === undefined || v === null || ['', 'n/a'].includes(String(v).trim().toLowerCase());
  const lacks = (v: unknown) => typeof v !== 'number' || Number.isNaN(v) || v === 0;
  const lac = String(record.LACSTARTA ?? '').trim();
  const ci = String(record.CISTARTA ?? '').trim();
  const tower = towerCount && lac && ci ? lookup(lac, ci) : undefined;
  if (!tower) return record;
  const out: CdrRecord = { ...record };
  let changed = false;
  if (blank(out.ADDRESS)) {
    out.ADDRESS = tower.address || 'N/A (from Tower DB)';
    changed = true;
  }
  if (!lacks(tower.latitude) && !lacks(tower.longitude)) {
    if (lacks(out.latitude)) (out.latitude = tower.latitude), (changed = true);
    if (lacks(out.longitude)) (out.longitude = tower.longitude), (changed = true);
  }
  if (!changed) return record;
  out.derivedLocationSource = 'towerDB';
  return out;
}

describe('the time reader of a run of records', () => {
  const pad = (n: number, w = 2) => String(n).padStart(w, '0');
  const at = (y: number, mo: number, d: number, h: number, mi: number, s: number) => `${pad(y, 4)}-${pad(mo)}-${pad(d)} ${pad(h)}:${pad(mi)}:${pad(s)}`;
  const record = (START_DTTIME: string, APARTY = '8801711000001', USAGE_TYPE = 'MOC') => ({ START_DTTIME, APARTY, BPARTY: '', USAGE_TYPE }) as CdrRecord;
  const texts: string[] = [];
  // Every hour of a year with a few minutes and seconds each, in order, as a file holds them.
  for (let t = Date.UTC(2026, 0, 1); t < Date.UTC(2027, 0, 1); t += 3_600_000) {
    const u = new Date(t);
    for (const [mi, s] of [[0, 0], [29, 31], [59, 59]]) texts.push(at(u.getUTCFullYear(), u.getUTCMonth() + 1, u.getUTCDate(), u.getUTCHours(), mi, s));
  }
  // Every minute around the clock changes of New York, and old offsets of odd minutes and seconds.
  for (const [y, mo, d] of [[2026, 3, 8], [2026, 11, 1], [1890, 1, 1], [1941, 10, 1], [1942, 5, 15], [2009, 6, 19], [2009, 12, 31]]) {
    for (let m = 0; m < 24 * 60; m += 1) texts.push(at(y, mo, d, Math.floor(m / 60), m % 60, (m * 7) % 60));
  }
  texts.push(
    '2026-02-29 10:00:00', '2024-02-29 10:00:00', '2026-13-01 10:00:00', '2026-00-10 10:00:00', '2026-04-31 10:00:00', '0099-01-01 10:00:00',
    '2026-01-01 24:00:00', '2026-01-01 23:60:00', '2026-01-01 23:59:60', ' 2026-01-01 10:00:00', '2026-01-01 10:00:00 ', '2026/01/01 10:00:00',
    '2026-01-01T10:00:00', '2026-01-01 10:00:0x', '2026-1-01 10:00:00', '2026-01-01 10:00:00.5', '2026-01-01 1:00:000', '2026-01-01\t10:00:00',
    '2026-01-0110:00:00 ', '2026-01-01 10-00-00', '٢٠٢٦-01-01 10:00:00', 'N/A', '', '07/03/2026 23:59:59', '20260308101500',
  );
  it.each([['in order', false], ['shuffled', true]] as const)('gives what validRecordTime gives, record by record (%s)', (_how, shuffled) => {
    const records = texts.map((t, i) => record(t, i % 97 === 5 ? ' ' : '8801711000001', i % 89 === 3 ? '' : 'MOC'));
    if (shuffled) for (let i = records.length - 1; i > 0; i--) { const j = rand(i + 1); [records[i], records[j]] = [records[j], records[i]]; }
    const read = recordTimeReader();
    const got = records.map((r) => read(r));
    const want = records.map((r) => validRecordTime(r));
    const differ = records.filter((_, i) => !Object.is(got[i], want[i])).map((r) => r.START_DTTIME);
    expect(differ).toEqual([]);
    expect(want.filter((t) => !Number.isNaN(t)).length).toBeGreaterThan(texts.length * 0.9);
  });
});

describe('placement by distinct cell keys', () => {
  const records = generated(3000);
  it.each([
    ['the first list', towersA],
    ['a replacing list', towersB],
    ['an empty list', []],
  ])('places as the record-by-record placement does on %s', (_name, towers) => {
    const lookup = lookupOf(towers);
    const placed = placeRecords(records, recordColumns(records), lookup, towers.length);
    const expected = records.map((r) => placedOne(r, lookup, towers.length));
    expect(placed).toEqual(expected);
    expect(records.map((r) => enrichCdrRecordFromTowerDb(r, lookup, towers.length))).toEqual(expected);
    for (let i = 0; i < records.length; i++) {
      // The record itself where nothing is filled, a copy with the same keys in the same order otherwise.
      expect(placed[i] === records[i]).toBe(expected[i] === records[i]);
      expect(Object.keys(placed[i])).toEqual(Object.keys(expected[i]));
    }
    if (towers.length) expect(placed.some((p, i) => p !== records[i])).toBe(true);
  });

  it.each([
    ['the first list', towersA],
    ['a replacing list', towersB],
  ])('places the importer\'s whole records as any records on %s: the same keys, order and values', (_name, towers) => {
    const lookup = lookupOf(towers);
    const whole = records.map((r, i) => {
      const w = newWholeRecord('g', 'g.xlsx') as unknown as Record<string, unknown>;
      for (const k of CANONICAL_CDR_FIELDS) w[k] = r[k];
      w.id = `w${i}`;
      w.rowIndex = i + 2;
      return w as unknown as CdrRecord;
    });
    const marked = [...whole];
    markWholeRecords(marked);
    const placed = placeRecords(marked, recordColumns(marked), lookup, towers.length);
    const expected = whole.map((r) => placedOne(r, lookup, towers.length));
    for (let i = 0; i < whole.length; i++) {
      expect(placed[i] === whole[i]).toBe(expected[i] === whole[i]);
      expect(JSON.stringify(placed[i])).toBe(JSON.stringify(expected[i]));
      expect(Object.keys(placed[i])).toEqual(Object.keys(expected[i]));
    }
    expect(placed.filter((p, i) => p !== whole[i]).length).toBeGreaterThan(whole.length / 10);
  });
});

describe('placement over a busy area\'s many towers', () => {
  // A seeded world: towers with and without an address, with a fix, a zero, a missing or a NaN coordinate;
  // whole and plain records on them (cells spelled with leading zeros or spaces), and on cells no tower has.
  const random = seededRandom(3107);
  const draw = (k: number) => Math.floor(random() * k);
  const towers: TowerRecord[] = Array.from({ length: 20_000 }, (_, i) => {
    const t: TowerRecord = { id: `t${i}`, lac: String(100 + (i % 700)), ci: String(1000 + i), latitude: 20 + random() * 6, longitude: 88 + random() * 4 };
    switch (draw(6)) {
      case 0: t.latitude = 0; break;
      case 1: t.longitude = NaN; break;
      case 2: delete (t as Partial<TowerRecord>).latitude; break;
      default: break;
    }
    if (draw(4) > 0) t.address = `Site ${i}, Upazila ${i % 61}`;
    else if (draw(2)) t.address = '';
    return t;
  });
  const lookup = lookupOf(towers);
  const spell = (text: string) => [text, `0${text}`, ` ${text} `][draw(3)];
  const cellOf = () => {
    if (draw(10) === 0) return { LACSTARTA: String(9000 + draw(50)), CISTARTA: String(draw(100)) };
    const t = towers[draw(towers.length)];
    return { LACSTARTA: spell(t.lac), CISTARTA: spell(t.ci) };
  };
  const made = (n: number) => Array.from({ length: n }, (_, i) => {
    const w = newWholeRecord('w', 'w.xlsx') as unknown as Record<string, unknown>;
    Object.assign(w, {
      START_DTTIME: '2026-03-07 10:00:00', APARTY: '8801711000001', BPARTY: String(8801800000000 + draw(5000)), USAGE_TYPE: 'MOC', CALL_DURATION: String(draw(300)),
      ADDRESS: ['', 'n/a', ' N/A ', 'Road 7, Mirpur'][draw(4)], ...cellOf(), id: `w${i}`, rowIndex: i + 2,
    });
    return w as unknown as CdrRecord;
  });

  it.each([
    ['whole records', true],
    ['records of any shape', false],
  ])('gives %s the keys, order and values of the record-by-record placement', (_name, marked) => {
    const records = made(30_000);
    if (marked) markWholeRecords(records);
    const placed = placeRecords(records, recordColumns(records), lookup, towers.length);
    let copies = 0;
    for (let i = 0; i < records.length; i++) {
      const want = placedOne(records[i], lookup, towers.length);
      expect(placed[i] === records[i]).toBe(want === records[i]);
      expect(Object.keys(placed[i])).toEqual(Object.keys(want));
      expect(placed[i]).toEqual(want);
      if (placed[i] !== records[i]) copies++;
    }
    // Every kind occurs: records left as they are, copies with an address, with coordinates, with both.
    expect(copies).toBeGreaterThan(records.length / 2);
    expect(copies).toBeLessThan(records.length);
    expect(placed.some((p) => p.latitude !== undefined && p.ADDRESS === 'Road 7, Mirpur')).toBe(true);
    expect(placed.some((p) => p.latitude === undefined && p.derivedLocationSource === 'towerDB')).toBe(true);
  });
});

describe('the store lists after a tower-list replacement', () => {
  const file = (id: string, records: CdrRecord[]): CdrFile => ({ id, name: `${id}.xlsx`, sourceName: id, headers: [], records });
  const store = [file('f1', generated(1200)), file('f2', generated(800))];
  const straightforward = (lookup: ReturnType<typeof lookupOf>, count: number) =>
    store.flatMap((f) => f.records).filter(isValidCDRRecord).map((r) => placedOne(r, lookup, count));

  it('follow the new list, with the columns of the list made anew', () => {
    const a = lookupOf(towersA);
    const b = lookupOf(towersB);
    for (const [lookup, count] of [[a, towersA.length], [b, towersB.length], [a, towersA.length]] as const) {
      const { records, times } = filterCdrRecordsTimed(store, freshCdrFilterState(), lookup, count);
      expect(records).toEqual(straightforward(lookup, count));
      const kept = listColumnsOf(records);
      expect(kept.times).toBe(times);
      // The columns kept for the list are those a list of the same records would be read to.
      expect(kept).toEqual(listColumnsOf([...records]));
    }
  });
});

describe('removal of records', () => {
  it('hands the kept records their columns and placement, equal to reading and placing them afresh', () => {
    const lookup = lookupOf(towersA);
    const before = [{ id: 'r1', name: 'r1.xlsx', sourceName: 'r1', headers: [], records: generated(2500) }] as CdrFile[];
    // Held by the view: a placed record is the same object while it is held.
    const placedBefore = [...enrichedRecords(before[0].records, lookup, towersA.length)];
    const drop = new Set(before[0].records.filter((_, i) => i % 7 === 0 || i === 2499).map((r) => r.id));
    const [after] = removeRecordsFromFiles(before, drop);
    expect(after.records).toHaveLength(2500 - drop.size);
    const afresh = recordColumnSteps(after.records);
    let step = afresh.next();
    while (!step.done) step = afresh.next();
    const kept = recordColumns(after.records);
    for (const k of ['valid', 'time', 'duration', 'usageClass', 'needs', 'aParty', 'bParty', 'lac', 'cell'] as const) expect(kept[k]).toEqual(step.value[k]);
    for (let i = 0; i < after.records.length; i++) {
      expect(kept.usageValues[kept.usage[i]]).toBe(after.records[i].USAGE_TYPE);
      expect(kept.networkValues[kept.network[i]]).toBe(after.records[i].NETWORK_TYPE);
      const key = kept.cellKey[i];
      expect(key < 0 ? null : [kept.keyLacs[key], kept.keyCells[key]]).toEqual(
        step.value.cellKey[i] < 0 ? null : [step.value.keyLacs[step.value.cellKey[i]], step.value.keyCells[step.value.cellKey[i]]],
      );
    }
    const placed = enrichedRecords(after.records, lookup, towersA.length);
    expect(placed).toEqual(after.records.map((r) => placedOne(r, lookup, towersA.length)));
    // The very copies placed before: nothing was placed again.
    expect(placed.every((p) => placedBefore.includes(p))).toBe(true);
  });
});
