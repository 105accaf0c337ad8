// For every header spelling a source's description holds, a small sheet that
// uses it (with the source's other titles) is taken by that source's panel,
// refused by every other panel with the panel that fits, and imported with
// the field filled. The sheets are generated from the descriptions, so a new
// spelling is checked the day it is written down.
import { describe, expect, it, vi } from 'vitest';
import { allSpellings, type FieldDescription, type SourceDescription } from '../records/sourceDescription';
import type { SheetRow } from '../records/readSpreadsheet';
import { CDR_DESCRIPTION, importCdrFile } from '../cdr';
import { LAC_DESCRIPTION, parseLacRows } from '../location';
import { IPDR_DESCRIPTION, parseIpdrRows } from '../ipdr';
import { SMS_DESCRIPTION, parseSmsRows } from '../sms';
import { VOIP_DESCRIPTION, buildVoipRecords } from '../chat_voip';
import { BKASH_DESCRIPTION, NAGAD_DESCRIPTION, bkashFromRows, nagadFromRows } from '../mobile_money';
import { PANEL_DESCRIPTIONS, SOURCE_KINDS, wrongPanelRefusal, wrongPanelText, type SourceKind } from './sheetKinds';

vi.spyOn(console, 'warn').mockImplementation(() => {});
vi.spyOn(console, 'error').mockImplementation(() => {});

const ROWS = 6;

/** A cell of the field's kind for data row i; a few fields need the value their source keeps rows by. */
function cellFor(f: FieldDescription, i: number, subscriber: 'one' | 'many'): string {
  switch (f.field) {
    case 'APARTY': return subscriber === 'one' ? '01711000001' : `0171100000${i}`;
    case 'USAGE_TYPE': return i % 2 ? 'MOC' : 'MTC';
    case 'OriginalDirection': return 'SMSMO';
    case 'TXN_TYPE_DR_CR': return i % 2 ? 'CR' : 'DR';
    case 'direction': return `Outgoing call to 88017200000${i} (WhatsApp)`;
    case 'ipAddress': return `10.0.0.${i + 1}`;
    case 'msIP': case 'serverIP': case 'publicIP': return `10.1.${i}.1`;
    case 'LACSTARTA': case 'LAC': return '1201';
    case 'CISTARTA': case 'CELL_ID': return `${3301 + i}`;
    default: break;
  }
  switch (f.kind) {
    case 'time': return `2024-01-${String(5 + i).padStart(2, '0')} 10:1${i}:00`;
    case 'date': return `2024-01-${String(5 + i).padStart(2, '0')}`;
    case 'identifier': return `0181200000${i}`;
    case 'number': return `${11 + i}`;
    case 'amount': return `${500 + i}.50`;
    case 'duration': return `${30 + i}`;
    default: return `value ${i}`;
  }
}

interface Source {
  kind: SourceKind;
  desc: SourceDescription;
  /** How its rows are spread over subscribers: a CDR is one subscriber's, a dump many. */
  subscriber: 'one' | 'many';
  /** The records its panel's parser makes of the rows. */
  read: (rows: SheetRow[]) => Promise<Record<string, unknown>[]>;
}

const name = { name: 'generated.xlsx' };
const SOURCES: Source[] = [
  {
    kind: 'cdr', desc: CDR_DESCRIPTION, subscriber: 'one',
    read: async (rows) => (await importCdrFile(name, { headers: rows[0] as string[], fullSheet: rows, records: rows.slice(1) }, 'Case File 1')).records as never,
  },
  { kind: 'lac', desc: LAC_DESCRIPTION, subscriber: 'many', read: async (rows) => (await parseLacRows(rows, name)).records as never },
  { kind: 'ipdr', desc: IPDR_DESCRIPTION, subscriber: 'many', read: async (rows) => (await parseIpdrRows(rows, name)).records as never },
  { kind: 'sms', desc: SMS_DESCRIPTION, subscriber: 'many', read: async (rows) => (await parseSmsRows(rows, name)).records as never },
  { kind: 'voip', desc: VOIP_DESCRIPTION, subscriber: 'many', read: async (rows) => buildVoipRecords(name.name, rows).records as never },
  { kind: 'nagad', desc: NAGAD_DESCRIPTION, subscriber: 'one', read: async (rows) => (await nagadFromRows(name.name, rows)).records as never },
  { kind: 'bkash', desc: BKASH_DESCRIPTION, subscriber: 'one', read: async (rows) => (await bkashFromRows(name.name, rows)).records as never },
];

// Fields a source sets itself after the columns, whatever a column under their name held.
const DERIVED = new Set(['Initiator', 'Recipient']);
// The VoIP direction column is split into the destination, the call type and the direction.
const filledKey = (field: string) => (field === 'direction' ? 'destinationPhoneNumber' : field);

/** The source's sheet with `spelling` as the title of `field` and each other field under its grid title. */
function sheetWith(source: Source, field: FieldDescription, spelling: string): SheetRow[] {
  const fields = source.desc.fields.filter((f) => f === field || !DERIVED.has(f.field));
  const header = fields.map((f) => (f === field ? spelling : f.title));
  const rows: SheetRow[] = [header];
  for (let i = 0; i < ROWS; i++) rows.push(fields.map((f) => cellFor(f, i, source.subscriber)));
  return rows;
}

const OTHER_PANELS = Object.keys(SOURCE_KINDS) as SourceKind[];

describe('every spelling of every source', () => {
  it('covers every panel that reads records by its titles', () => {
    expect(SOURCES.map((s) => s.kind).sort()).toEqual(Object.keys(PANEL_DESCRIPTIONS).sort());
  });

  for (const source of SOURCES) {
    const cases = source.desc.fields
      .filter((f) => !DERIVED.has(f.field))
      .flatMap((f) => allSpellings(f).flatMap((s) => [s, s.toUpperCase()]).map((s) => [f.field, s, f] as const));
    it.each(cases)(`${source.kind}: %s titled "%s"`, async (_field, spelling, field) => {
      const rows = sheetWith(source, field, spelling);
      expect(wrongPanelRefusal(source.kind, rows)).toBeNull();
      for (const panel of OTHER_PANELS.filter((p) => p !== source.kind)) {
        expect(wrongPanelRefusal(panel, rows), `on the ${panel} panel`).toBe(wrongPanelText(source.kind));
      }
      const records = await source.read(rows);
      expect(records).toHaveLength(ROWS);
      for (const r of records) expect(r[filledKey(field.field)], 'the field is filled').toBeDefined();
      expect(String(records[0][filledKey(field.field)])).not.toBe('');
    });
  }
});
