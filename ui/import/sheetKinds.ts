// What kind of record file a sheet is, judged from its content: the header
// row (anywhere in the first rows) against the column names each source
// uses, or, for sheets without a header row, the shape of the cells. A panel
// refuses a file that fits another source better and names the panel to use.
// No React here: the rules run in tests and on any thread as they are.
import { cellToText } from '../records/readSpreadsheet';
import { mostRowsHave, nonBlankRows, rowTexts, SHAPE_SAMPLE_ROWS } from '../records/rowShapes';
import { getFileExtension } from '../records/fileChecks';
import { allSpellings, squeezedTitle, type SourceDescription } from '../records/sourceDescription';
import { CDR_DESCRIPTION, hasCdrShape } from '../cdr';
import { LAC_DESCRIPTION } from '../location';
import { IPDR_DESCRIPTION } from '../ipdr';
import { SMS_DESCRIPTION } from '../sms';
import { VOIP_DESCRIPTION } from '../chat_voip';
import { BKASH_DESCRIPTION, NAGAD_DESCRIPTION } from '../mobile_money';

export type SourceKind = 'cdr' | 'ipdr' | 'lac' | 'sms' | 'voip' | 'nagad' | 'bkash' | 'roket' | 'whatsapp';

interface KindInfo {
  /** "a CDR workbook": what the file looks like. */
  looksLike: string;
  /** The sidebar panel that takes it. */
  panel: string;
}

export const SOURCE_KINDS: Record<SourceKind, KindInfo> = {
  cdr: { looksLike: 'a CDR workbook', panel: 'the CDR panel' },
  ipdr: { looksLike: 'an IPDR workbook', panel: 'the IPDR panel' },
  lac: { looksLike: 'a LAC/cell dump', panel: 'the LAC/Cell panel' },
  sms: { looksLike: 'an SMS workbook', panel: 'the SMS panel' },
  voip: { looksLike: 'a VoIP call log', panel: 'the IP Number (VoIP) panel' },
  nagad: { looksLike: 'a Nagad statement', panel: 'the Nagad panel' },
  bkash: { looksLike: 'a bKash statement', panel: 'the bKash panel' },
  roket: { looksLike: 'a Roket statement', panel: 'the Roket panel' },
  whatsapp: { looksLike: 'a WhatsApp chat export', panel: 'the WhatsApp panel' },
};

/** "This looks like a CDR workbook; drop it on the CDR panel." */
export function wrongPanelText(kind: SourceKind): string {
  const k = SOURCE_KINDS[kind];
  return `This looks like ${k.looksLike}; drop it on ${k.panel}.`;
}

/** Lower case (after NFC) without blanks and the punctuation operators sprinkle into titles. */
export function squeezeTitle(text: string): string {
  return squeezedTitle(text).replace(/[&/:#,]+/g, '');
}

interface Signature {
  /** Field -> squeezed spellings of its column title, and what the field weighs. */
  fields: ReadonlyMap<string, { spellings: ReadonlySet<string>; weight: number }>;
  /** Every group needs at least one of its fields among the titles. */
  required: ReadonlyArray<readonly string[]>;
}

// Column titles that tell the sources apart, read from each source's
// description. Only whole titles count: the parsers' own "contained in the
// title" step is too generous to tell one source from another.
function signature(desc: SourceDescription): Signature {
  const fields = new Map<string, { spellings: ReadonlySet<string>; weight: number }>();
  for (const f of desc.fields) {
    if (f.weight <= 0) continue;
    fields.set(f.field, { spellings: new Set(allSpellings(f).map(squeezeTitle).filter((k) => k !== '')), weight: f.weight });
  }
  return { fields, required: desc.requires };
}

/** Each panel's source and its description (the Roket statement has no titles of its own). */
export const PANEL_DESCRIPTIONS: Partial<Record<SourceKind, SourceDescription>> = {
  cdr: CDR_DESCRIPTION,
  lac: LAC_DESCRIPTION,
  ipdr: IPDR_DESCRIPTION,
  sms: SMS_DESCRIPTION,
  voip: VOIP_DESCRIPTION,
  nagad: NAGAD_DESCRIPTION,
  bkash: BKASH_DESCRIPTION,
};

const SIGNATURES: Partial<Record<SourceKind, Signature>> = Object.fromEntries(
  Object.entries(PANEL_DESCRIPTIONS).map(([kind, desc]) => [kind, signature(desc)]),
);

/** How many leading non-blank rows are searched for a header row. */
const HEADER_SEARCH_ROWS = 10;

export interface SheetFit {
  kind: SourceKind;
  /** Distinct fields of the kind found in the best header row. */
  matched: number;
  /** "header": a header row; "shape": cells shaped like the source's operator layout. */
  by: 'header' | 'shape';
}

function headerFit(titles: readonly string[], sig: Signature): number | null {
  const squeezed = new Set(titles.filter((t) => t !== '').map(squeezeTitle));
  const found = new Set<string>();
  let weight = 0;
  for (const [field, f] of sig.fields) {
    for (const t of squeezed) {
      if (f.spellings.has(t)) {
        found.add(field);
        weight += f.weight;
        break;
      }
    }
  }
  if (!sig.required.every((group) => group.some((f) => found.has(f)))) return null;
  return weight;
}

/** The kinds whose header row is among the first rows, best fit first. */
export function headerFits(rows: readonly ArrayLike<unknown>[]): SheetFit[] {
  const best = new Map<SourceKind, { matched: number; at: number; titles: string[]; by: SheetFit['by'] }>();
  let seen = 0;
  for (let r = 0; r < rows.length; r++) {
    const titles = rowTexts(rows[r]);
    if (titles.every((t) => t === '')) continue;
    if (seen++ >= HEADER_SEARCH_ROWS) break;
    for (const [kind, sig] of Object.entries(SIGNATURES) as [SourceKind, Signature][]) {
      const n = headerFit(titles, sig);
      if (n !== null && n > (best.get(kind)?.matched ?? 0)) best.set(kind, { matched: n, at: r, titles, by: 'header' });
    }
  }
  // A CDR of one subscriber may title its parties as a LAC dump does
  // ("MSISDN", "A Party"); a dump holds a few cells and many subscribers, a
  // CDR one subscriber over many cells. That is read from the rows: it makes
  // a CDR of titles only a dump has, and breaks a tie between the two (a dump
  // titled "A Party" goes to the LAC panel).
  const lac = best.get('lac');
  const cdr = best.get('cdr');
  if (lac && (!cdr || cdr.matched === lac.matched)) {
    const shape = subscriberShape(rows, lac.at, lac.titles);
    if (shape === 'one') {
      // By its rows only: the LAC panel keeps a sheet whose header is its own.
      if (cdr) Object.assign(cdr, { matched: cdr.matched + 0.5, by: 'shape' });
      else best.set('cdr', { matched: lac.matched + 1, at: lac.at, titles: lac.titles, by: 'shape' });
    } else if (shape === 'many' && cdr) {
      lac.matched += 0.5;
    }
  }
  return [...best.entries()]
    .map(([kind, b]) => ({ kind, matched: b.matched, by: b.by }))
    .sort((a, b) => b.matched - a.matched);
}

function columnOf(titles: readonly string[], field: string): number {
  const spellings = SIGNATURES.lac!.fields.get(field)?.spellings;
  return spellings ? titles.findIndex((t) => spellings.has(squeezeTitle(t))) : -1;
}

/** "one": one subscriber over several cells (a CDR); "many": several subscribers (a dump); null: too few rows to tell. */
function subscriberShape(rows: readonly ArrayLike<unknown>[], at: number, titles: readonly string[]): 'one' | 'many' | null {
  const [m, l, c] = [columnOf(titles, 'MSISDN'), columnOf(titles, 'LAC'), columnOf(titles, 'CELL_ID')];
  if (m < 0 || l < 0 || c < 0) return null;
  const subscribers = new Map<string, number>();
  const cells = new Set<string>();
  let n = 0;
  for (const row of nonBlankRows(rows.slice(at + 1), SHAPE_SAMPLE_ROWS)) {
    n++;
    const s = cellToText(row[m]).trim();
    subscribers.set(s, (subscribers.get(s) ?? 0) + 1);
    cells.add(`${cellToText(row[l]).trim()}-${cellToText(row[c]).trim()}`);
  }
  if (n < 3) return null;
  // Every row: a dump in which one subscriber merely dominates is still a dump.
  const top = Math.max(0, ...subscribers.values());
  if (top === n) return cells.size > 1 ? 'one' : null;
  return 'many';
}

/** The best fit of a sheet: a header row first, then the CDR shape of a header-less export. */
export function classifySheet(rows: readonly ArrayLike<unknown>[]): SheetFit | null {
  const fits = headerFits(rows);
  if (fits.length > 0) return fits[0];
  if (mostRowsHave(rows, hasCdrShape)) return { kind: 'cdr', matched: 0, by: 'shape' };
  return null;
}

/**
 * The refusal text when a sheet dropped on `panel` fits another source
 * better than the panel's own, else null. A tie goes to the panel; a sheet
 * whose header row is the panel's own is refused only for another header
 * row, never for the shape of its rows; a sheet that fits nothing is left to
 * the panel's parser, whose own fallback checks the cells.
 */
export function wrongPanelRefusal(panel: SourceKind, rows: readonly ArrayLike<unknown>[]): string | null {
  const all = headerFits(rows);
  const own = all.find((f) => f.kind === panel);
  const fits = own?.by === 'header' ? all.filter((f) => f.by === 'header') : all;
  const other = fits.find((f) => f.kind !== panel);
  if (other && (!own || other.matched > own.matched)) return wrongPanelText(other.kind);
  if (own) return null;
  if (panel !== 'cdr' && mostRowsHave(rows, hasCdrShape)) return wrongPanelText('cdr');
  return null;
}

// ---------- chat exports ----------

// "3/5/26, 1:45 PM - Rahim: ..." or "[05/03/2026, 13:45:10] Rahim: ..."
const CHAT_LINE = /^\[?\d{1,4}[./-]\d{1,2}[./-]\d{1,4},? \d{1,2}:\d{2}(:\d{2})?(\s?[APap][Mm])?\]? ?(- )?[^:]+: /;

/** Whether a text reads like a WhatsApp chat export: most of its first message lines carry a date and a sender. */
export function looksLikeChatExport(text: string): boolean {
  const lines = text.split(/\r?\n/).filter((l) => l.trim() !== '').slice(0, 40);
  if (lines.length === 0) return false;
  return lines.filter((l) => CHAT_LINE.test(l.replace(/^\u200e|^\ufeff/, ''))).length * 2 >= lines.length;
}

/** Throws the refusal of `wrongPanelRefusal`, so a panel's steps stop there. */
export function refuseWrongPanel(panel: SourceKind, rows: readonly ArrayLike<unknown>[]): void {
  const refusal = wrongPanelRefusal(panel, rows);
  if (refusal) throw new Error(refusal);
}

const typeList = (extensions: readonly string[]) =>
  extensions.length <= 1 ? extensions.join('') : `${extensions.slice(0, -1).join(', ')} or ${extensions[extensions.length - 1]}`;

/**
 * The text for a file whose type the panel does not take: the panel that
 * fits when the file is recognisable (a chat export), else the types taken.
 */
export async function wrongTypeText(file: Blob & { name: string }, extensions: readonly string[]): Promise<string> {
  const ext = getFileExtension(file.name);
  if (ext === '.txt' && !extensions.includes('.txt')) {
    try {
      if (looksLikeChatExport(await file.slice(0, 16_384).text())) return wrongPanelText('whatsapp');
    } catch {
      // unreadable: the plain text below
    }
  }
  return `Invalid file type. Please upload ${typeList(extensions)} files.`;
}
