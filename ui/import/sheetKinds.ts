// What kind of record file a sheet is, judged from its content: the header
// row (anywhere in the first rows) against the column names each source
// uses, or, for sheets without a header row, the shape of the cells. A panel
// refuses a file that fits another source better and names the panel to use.
// No React here: the rules run in tests and on any thread as they are.
import { hasCdrShape } from '../cdr';
import { cellToText } from '../records/readSpreadsheet';
import { mostRowsHave, nonBlankRows, rowTexts, SHAPE_SAMPLE_ROWS } from '../records/rowShapes';
import { getFileExtension } from '../records/fileChecks';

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

/** Lower case without blanks and the punctuation operators sprinkle into titles. */
export function squeezeTitle(text: string): string {
  return text.toLowerCase().replace(/[\s._\-()&/:#,]+/g, '');
}

interface Signature {
  /** Field -> squeezed spellings of its column title. */
  fields: Record<string, readonly string[]>;
  /** Every group needs at least one of its fields among the titles. */
  required: ReadonlyArray<readonly string[]>;
}

// Column titles that tell the sources apart. Only exact squeezed titles
// count: the parsers' own "contained in the title" step is too generous to
// tell one source from another.
const SIGNATURES: Partial<Record<SourceKind, Signature>> = {
  cdr: {
    fields: {
      start: ['startdttime', 'starttime', 'startdatetime', 'calltime', 'calldate', 'eventtime'],
      provider: ['providername', 'provider', 'operator', 'operatorname'],
      aparty: ['aparty', 'apartynumber', 'anumber', 'caller', 'callerid', 'callingparty', 'callingnumber', 'originating'],
      bparty: ['bparty', 'bpartynumber', 'bnumber', 'bsub', 'callee', 'called', 'calledparty', 'callednumber', 'terminating', 'destination'],
      duration: ['callduration', 'duration', 'durationsec', 'actduration'],
      usage: ['usagetype', 'calltype', 'eventtype', 'servicetype'],
      network: ['networktype'],
      mcc: ['mccstarta', 'mcc'],
      mnc: ['mncstarta', 'mnc'],
      lac: ['lacstarta', 'lac'],
      ci: ['cistarta', 'cisstarta', 'cellid', 'ci'],
      imei: ['imei'],
      imsi: ['imsi'],
      address: ['address'],
    },
    required: [['aparty'], ['bparty'], ['usage']],
  },
  lac: {
    fields: {
      datetime: ['datetime', 'datadatetime', 'eventdate', 'timestamp'],
      msisdn: ['msisdn', 'subscriber', 'subscribernumber'],
      other: ['otherpartynumber', 'otherparty', 'otherpartyno'],
      usage: ['usagetype', 'calltype'],
      duration: ['duration', 'callduration'],
      lac: ['lac', 'lacid'],
      cell: ['cellid', 'ci', 'cell'],
      imei: ['imei'],
      address: ['address'],
    },
    required: [['msisdn'], ['lac'], ['cell']],
  },
  ipdr: {
    fields: {
      msisdn: ['msisdn'],
      imsi: ['imsi'],
      imei: ['imeisv', 'imei'],
      start: ['starttime'],
      end: ['endtime'],
      msip: ['msip', 'privateip', 'sourceip'],
      msport: ['msport', 'sourceport'],
      serverip: ['serverip', 'destinationip', 'destip'],
      serverport: ['serverport', 'destinationport'],
      publicip: ['publicip', 'natip'],
      publicport: ['publicport'],
      uplink: ['uplinktrafficbyte', 'uplinktraffic', 'uplinkbytes', 'uplink'],
      downlink: ['downlinktrafficbyte', 'downlinktraffic', 'downlinkbytes', 'downlink'],
      category: ['categorytype', 'category'],
      application: ['applicationtype', 'application', 'app'],
      url: ['url', 'domain', 'host'],
      ecgi: ['ecgi', 'cgi'],
    },
    required: [['msip', 'serverip', 'publicip', 'url'], ['uplink', 'downlink', 'serverport', 'url']],
  },
  sms: {
    fields: {
      time: ['starttime', 'timestamp', 'datetime', 'eventtime'],
      from: ['aparty', 'sender', 'from', 'primaryuserinrecord'],
      to: ['bparty', 'receiver', 'to', 'otherpartyorserviceinrecord'],
      direction: ['direction', 'originaldirection', 'smstype'],
      content: ['messagecontent', 'message', 'content', 'smscontent', 'smstext', 'text', 'body'],
    },
    required: [['content']],
  },
  voip: {
    fields: {
      time: ['datetime', 'date', 'time', 'calltime'],
      phone: ['phonenumber', 'ipnumber', 'number'],
      direction: ['directionname', 'direction'],
      ip: ['ipaddress', 'ip'],
      duration: ['durationmin', 'duration', 'durationminutes'],
    },
    required: [['ip'], ['phone', 'direction']],
  },
  nagad: {
    fields: {
      si: ['si', 'sl', 'slno', 'serialno'],
      time: ['txndatetime', 'transactiondatetime', 'লেনদেনেরসময়'],
      id: ['txnid', 'transactionid', 'txno', 'লেনদেনআইডি'],
      type: ['txntype', 'transactiontype'],
      account: ['statementforacc', 'statementforaccount'],
      withAccount: ['txnwithacc', 'transactionwithaccount'],
      channel: ['channel', 'মাধ্যম'],
      reference: ['reference'],
      drcr: ['txntypedrcr', 'drcr', 'debitcredit'],
      amount: ['txnamt', 'transactionamount'],
      balance: ['availableblcaftertxn', 'availablebalanceaftertxn', 'availablebalance'],
      status: ['status'],
    },
    required: [['id', 'account', 'drcr'], ['time', 'amount']],
  },
  bkash: {
    fields: {
      sl: ['sl', 'ক্রমিকনং'],
      id: ['trxid', 'ট্রানজেকশনআইডি'],
      time: ['transactiondate', 'লেনদেনেরসময়', 'তারিখওসময়'],
      type: ['trxtype', 'লেনদেনেরবিবরণ'],
      sender: ['sender', 'প্রেরক'],
      receiver: ['receiver', 'প্রাপক'],
      receiverName: ['receivername'],
      reference: ['reference', 'ref', 'রেফারেন্স'],
      amount: ['transactedamount', 'টাকারপরিমাণ'],
      fee: ['fee', 'ফি'],
      balance: ['balance', 'বর্তমানব্যালেন্স'],
    },
    required: [['id', 'amount'], ['time', 'sender', 'receiver']],
  },
};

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
  for (const [field, spellings] of Object.entries(sig.fields)) {
    if (spellings.some((s) => squeezed.has(s))) found.add(field);
  }
  if (!sig.required.every((group) => group.some((f) => found.has(f)))) return null;
  return found.size;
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
  // A CDR of one subscriber may title its parties "MSISDN" and "Other Party
  // Number" as a LAC dump does; a dump holds a few cells and many subscribers,
  // a CDR one subscriber over many cells. That is read from the rows, so the
  // fit counts as one by shape.
  const lac = best.get('lac');
  if (lac && !best.has('cdr') && oneSubscriberManyCells(rows, lac.at, lac.titles)) {
    best.set('cdr', { matched: lac.matched + 1, at: lac.at, titles: lac.titles, by: 'shape' });
  }
  return [...best.entries()]
    .map(([kind, b]) => ({ kind, matched: b.matched, by: b.by }))
    .sort((a, b) => b.matched - a.matched);
}

function columnOf(titles: readonly string[], spellings: readonly string[]): number {
  return titles.findIndex((t) => spellings.includes(squeezeTitle(t)));
}

function oneSubscriberManyCells(rows: readonly ArrayLike<unknown>[], at: number, titles: readonly string[]): boolean {
  const f = SIGNATURES.lac!.fields;
  const [m, l, c] = [columnOf(titles, f.msisdn), columnOf(titles, f.lac), columnOf(titles, f.cell)];
  if (m < 0 || l < 0 || c < 0) return false;
  const subscribers = new Map<string, number>();
  const cells = new Set<string>();
  let n = 0;
  for (const row of nonBlankRows(rows.slice(at + 1), SHAPE_SAMPLE_ROWS)) {
    n++;
    const s = cellToText(row[m]).trim();
    subscribers.set(s, (subscribers.get(s) ?? 0) + 1);
    cells.add(`${cellToText(row[l]).trim()}-${cellToText(row[c]).trim()}`);
  }
  // Every row: a dump in which one subscriber merely dominates is still a dump.
  const top = Math.max(0, ...subscribers.values());
  return n >= 3 && top === n && cells.size > 1;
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
