// Random investigation cases with their truth. A seed gives one case: people
// whose numbers the records write in every form operators use (01..., 8801...,
// +8801...), calls and SMS recorded in both parties' CDR files when both are
// loaded, an SMS sheet, a LAC dump of one cell, bKash statements of two
// holders (a transfer between them is in both statements, one Trx Id) and a
// Nagad statement, planted conversation chains, handsets changed mid-case and
// a row delivered twice. The truth is counted from the events, never from what
// a view computes.
import type { CdrFile, CdrRecord } from '../../cdr';
import type { LacRecord } from '../../location';
import type { BkashRecord, NagadRecord } from '../../mobile_money';
import type { SmsRecord } from '../../sms';
import { seededRandom } from '../../base/seededRandom';


export interface Person {
  /** Local form, 01 and nine digits: the key of the truth. */
  number: string;
  imsi: string;
  /** Handsets in order of use; a second one from `swapAt` on. */
  imeis: string[];
  swapAt: number | null;
  /** Whether this person's own CDR file is loaded. */
  hasFile: boolean;
}

export interface CaseEvent {
  kind: 'call' | 'sms';
  from: string;
  to: string;
  at: number;
  seconds: number;
}

export interface Transfer {
  provider: 'bkash' | 'nagad';
  from: string;
  to: string;
  amount: number;
  at: number;
  trxId: string;
}

export interface CaseTruth {
  cdrRows: number;
  /** Per file owner: distinct calls and SMS the owner took part in, and the calls' seconds. */
  perOwner: Record<string, { calls: number; sms: number; seconds: number }>;
  /** Per file owner: of those, the calls made and the SMS sent, and the distinct numbers called or called by. */
  perOwnerOutgoing: Record<string, { calls: number; sms: number; callContacts: number }>;
  /** Per unordered pair "a|b" (a < b): distinct calls and SMS between them. */
  perPair: Record<string, { calls: number; sms: number }>;
  /** Distinct people and outsiders on either side of the CDR rows. */
  cdrNumbers: number;
  handsets: number;
  sims: number;
  simsInSeveralHandsets: number;
  /** Conversations: runs of one pair's distinct events with gaps of at most 60 minutes, 2 events or more; their lengths sorted. */
  chainLengths: number[];
  /** File owners who are also B party of another file's rows (same-number A/B). */
  bothSides: string[];
  duplicateGroups: number;
  duplicateRows: number;
  smsRows: number;
  smsNumbers: number;
  lacRows: number;
  /** Numbers the LAC dump shows as MSISDN and as other party. */
  lacBothSides: string[];
  money: { transfers: number; statementRows: number; pairedTransfers: number; totalAmount: number; bkashTransfers: number; nagadTransfers: number };
  /** Per account (local form): distinct transfers it took part in, per operator. */
  moneyPerAccount: Record<string, { bkash: number; nagad: number }>;
}

export interface GeneratedCase {
  seed: number;
  people: Person[];
  events: CaseEvent[];
  transfers: Transfer[];
  cdrFiles: CdrFile[];
  sms: SmsRecord[];
  lac: LacRecord[];
  bkash: BkashRecord[];
  nagad: NagadRecord[];
  truth: CaseTruth;
}

const MINUTE = 60_000;
const START = new Date(2026, 2, 1, 0, 0, 0).getTime();
const DAYS = 20;
const CHAIN_GAP_MS = 60 * MINUTE;
const pad = (n: number, w = 2) => String(n).padStart(w, '0');
const stamp = (ms: number) => {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
};
const pairKey = (a: string, b: string) => (a < b ? `${a}|${b}` : `${b}|${a}`);

/** A local number in one of the forms the records write. */
function written(local: string, pick: number): string {
  const tail = local.slice(1);
  return pick < 0.4 ? local : pick < 0.8 ? `880${tail}` : `+880${tail}`;
}

export function generateCase(seed: number): GeneratedCase {
  const rnd = seededRandom(seed);
  const int = (lo: number, hi: number) => lo + Math.floor(rnd() * (hi - lo + 1));
  const pick = <T>(list: readonly T[]) => list[Math.floor(rnd() * list.length)];
  const usedNumbers = new Set<string>();
  const newNumber = () => {
    for (;;) {
      const n = `01${pick(['3', '7', '8', '9'])}${String(int(10_000_000, 99_999_999))}`;
      if (!usedNumbers.has(n)) {
        usedNumbers.add(n);
        return n;
      }
    }
  };

  const people: Person[] = Array.from({ length: int(4, 7) }, (_, i) => ({
    number: newNumber(), imsi: `47001${String(1_000_000_000 + i * 7919 + int(0, 999))}`, imeis: [`35${String(int(1e12, 9e12))}0`],
    swapAt: null, hasFile: i < 3 || rnd() < 0.5,
  }));
  for (const p of people) {
    if (p.hasFile && rnd() < 0.4) {
      p.imeis.push(`35${String(int(1e12, 9e12))}1`);
      p.swapAt = START + int(5, 15) * 86_400_000 + int(0, 86_399) * 1000;
    }
  }
  const outsiders = Array.from({ length: int(3, 8) }, newNumber);

  // Events at distinct seconds, so no two rows of a file repeat by chance.
  const usedSeconds = new Set<number>();
  const freeSecond = (ms: number) => {
    let s = Math.floor(ms / 1000);
    while (usedSeconds.has(s)) s++;
    usedSeconds.add(s);
    return s * 1000;
  };
  const events: CaseEvent[] = [];
  const add = (kind: CaseEvent['kind'], from: string, to: string, at: number) =>
    events.push({ kind, from, to, at: freeSecond(at), seconds: kind === 'call' ? int(5, 900) : 0 });
  const everyone = [...people.map((p) => p.number), ...outsiders];
  // Background: one event of a pair at most every three hours, so runs are only the planted ones.
  const timesOfPair = new Map<string, number[]>();
  const background = int(40, 140);
  for (let i = 0; i < background; i++) {
    const a = pick(people).number;
    const b = pick(everyone);
    if (a === b) continue;
    const at = START + int(0, DAYS * 86_400 - 1) * 1000;
    const times = timesOfPair.get(pairKey(a, b)) ?? [];
    if (times.some((t) => Math.abs(t - at) < 3 * CHAIN_GAP_MS)) continue;
    timesOfPair.set(pairKey(a, b), [...times, at]);
    const [from, to] = rnd() < 0.5 ? [a, b] : [b, a];
    add(rnd() < 0.7 ? 'call' : 'sms', from, to, at);
  }
  // Planted conversations: back and forth within the hour, on their own day.
  const chains = int(1, 3);
  for (let c = 0; c < chains; c++) {
    const a = people[c % people.length].number;
    const b = people[(c + 1) % people.length].number;
    let at = START + (DAYS + 1 + c) * 86_400_000 + int(8, 18) * 3_600_000;
    const n = int(2, 5);
    for (let k = 0; k < n; k++) {
      add(rnd() < 0.75 ? 'call' : 'sms', k % 2 ? b : a, k % 2 ? a : b, at);
      at += int(1, 55) * MINUTE;
    }
  }
  events.sort((x, y) => x.at - y.at);

  // CDR files: each owner's file holds every event the owner took part in.
  const person = new Map(people.map((p) => [p.number, p]));
  const cdrFiles: CdrFile[] = [];
  for (const [fi, p] of people.filter((q) => q.hasFile).entries()) {
    const id = `gen-cdr-${fi + 1}`;
    const records: CdrRecord[] = [];
    for (const e of events) {
      if (e.from !== p.number && e.to !== p.number) continue;
      const out = e.from === p.number;
      const other = out ? e.to : e.from;
      const imei = p.swapAt !== null && e.at >= p.swapAt ? p.imeis[1] : p.imeis[0];
      records.push({
        id: `${id}-r${records.length}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: records.length + 2,
        START_DTTIME: stamp(e.at), PROVIDER_NAME: pick(['GP', 'Robi', 'BL']), APARTY: written(p.number, rnd()), BPARTY: written(other, rnd()),
        CALL_DURATION: String(e.seconds), USAGE_TYPE: e.kind === 'call' ? (out ? 'MOC' : 'MTC') : (out ? 'SMSMO' : 'SMSMT'),
        NETWORK_TYPE: pick(['2G', '3G', '4G']), MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: String(int(1000, 1010)), CISTARTA: String(int(10_000, 10_020)),
        IMEI: imei, IMSI: p.imsi, ADDRESS: '',
      } as CdrRecord);
    }
    cdrFiles.push({ id, name: `${id}.xlsx`, sourceName: `Case File ${fi + 1}`, headers: [], records });
  }
  // One row of one file delivered twice.
  let duplicateRows = 0;
  const withRows = cdrFiles.filter((f) => f.records.length > 0);
  if (withRows.length > 0 && rnd() < 0.8) {
    const f = pick(withRows);
    const r = pick(f.records);
    f.records.push({ ...r, id: `${r.id}-again`, rowIndex: f.records.length + 2 });
    duplicateRows = 1;
  }

  // The SMS sheet of the first person: the SMS events they took part in.
  const smsOwner = people[0];
  const sms: SmsRecord[] = events.filter((e) => e.kind === 'sms' && (e.from === smsOwner.number || e.to === smsOwner.number)).map((e, i) => {
    const out = e.from === smsOwner.number;
    const me = written(smsOwner.number, rnd());
    const other = written(out ? e.to : e.from, rnd());
    return {
      id: `gen-sms-${i}`, sourceFileId: 'gen-sms', fileName: 'gen-sms.xlsx', rowIndex: i + 2, Timestamp: stamp(e.at),
      PrimaryUserInRecord: me, OtherPartyOrServiceInRecord: other, OriginalDirection: out ? 'SMSMO' : 'SMSMT',
      Content: `message ${i}`, Initiator: out ? me : other, Recipient: out ? other : me,
    };
  });

  // A LAC dump of one cell: the events of people there, seen from each person on the cell.
  const lac: LacRecord[] = [];
  const lacAsMsisdn = new Set<string>();
  const lacAsOther = new Set<string>();
  for (const e of events) {
    for (const side of [e.from, e.to]) {
      const p = person.get(side);
      if (!p || rnd() < 0.5) continue;
      const out = side === e.from;
      lacAsMsisdn.add(side);
      lacAsOther.add(out ? e.to : e.from);
      lac.push({
        id: `gen-lac-${lac.length}`, sourceFileId: 'gen-lac', fileName: 'gen-lac.xlsx', rowIndex: lac.length + 2,
        DATE_TIME: stamp(e.at), MSISDN: written(side, rnd()), OTHER_PARTY_NUMBER: written(out ? e.to : e.from, rnd()),
        USAGE_TYPE: e.kind === 'call' ? (out ? 'MOC' : 'MTC') : (out ? 'SMSMO' : 'SMSMT'), CALL_DURATION: e.seconds,
        LAC: '1200', CELL_ID: '14845', IMEI: p.imeis[0], ADDRESS: '',
      } as LacRecord);
    }
  }

  // Money: bKash statements of the first two people, a Nagad statement of the third.
  const [h1, h2, h3] = [people[0].number, people[1].number, people[2].number];
  const transfers: Transfer[] = [];
  const moneyPeople = [...people.map((p) => p.number), ...outsiders];
  const moneyCount = int(10, 40);
  for (let i = 0; i < moneyCount; i++) {
    const provider = rnd() < 0.6 ? 'bkash' : 'nagad';
    const holders = provider === 'bkash' ? [h1, h2] : [h3];
    const holder = pick(holders);
    const other = provider === 'bkash' && rnd() < 0.3 ? (holder === h1 ? h2 : h1) : pick(moneyPeople.filter((n) => n !== holder));
    const out = rnd() < 0.5;
    transfers.push({
      provider, from: out ? holder : other, to: out ? other : holder, amount: int(1, 500) * 50,
      at: freeSecond(START + int(0, DAYS * 86_400 - 1) * 1000), trxId: `${provider === 'bkash' ? 'B' : 'N'}${seed % 100_000}X${i}`,
    });
  }
  transfers.sort((x, y) => x.at - y.at);
  const bkash: BkashRecord[] = [];
  const nagad: NagadRecord[] = [];
  for (const t of transfers) {
    if (t.provider === 'bkash') {
      for (const holder of [h1, h2]) {
        if (t.from !== holder && t.to !== holder) continue;
        const out = t.from === holder;
        bkash.push({
          id: `gen-bk-${bkash.length}`, sourceFileId: `gen-bkash-${holder}`, fileName: `bkash-${holder}.xlsx`, rowIndex: bkash.length + 2,
          trxId: t.trxId, transactionDate: stamp(t.at), sender: t.from, receiver: t.to, transactedAmount: t.amount,
          trxType: out ? 'Send Money' : 'Receive Money', transactionDirection: out ? 'DEBIT' : 'CREDIT',
        } as BkashRecord);
      }
    } else {
      const out = t.from === h3;
      nagad.push({
        id: `gen-ng-${nagad.length}`, sourceFileId: 'gen-nagad', fileName: 'nagad.xlsx', rowIndex: nagad.length + 2, TXN_ID: t.trxId,
        TXN_DATE_TIME: stamp(t.at), STATEMENT_FOR_ACC: h3, TXN_WITH_ACC: written(out ? t.to : t.from, rnd()),
        TXN_TYPE_DR_CR: out ? 'DEBIT' : 'CREDIT', TXN_AMT: t.amount, TXN_TYPE: out ? 'Send Money' : 'Cash In',
      } as NagadRecord);
    }
  }

  return { seed, people, events, transfers, cdrFiles, sms, lac, bkash, nagad, truth: {
    ...truthOf(people, events, transfers, cdrFiles, sms, lac, bkash, nagad, duplicateRows),
    lacBothSides: [...lacAsMsisdn].filter((n) => lacAsOther.has(n)).sort(),
  } };
}

function truthOf(
  people: Person[], events: CaseEvent[], transfers: Transfer[], cdrFiles: CdrFile[], sms: SmsRecord[], lac: LacRecord[],
  bkash: BkashRecord[], nagad: NagadRecord[], duplicateRows: number,
): Omit<CaseTruth, 'lacBothSides'> {
  const owners = people.filter((p) => p.hasFile);
  const ownerSet = new Set(owners.map((p) => p.number));
  const perOwner: CaseTruth['perOwner'] = {};
  for (const p of owners) perOwner[p.number] = { calls: 0, sms: 0, seconds: 0 };
  const outgoing: CaseTruth['perOwnerOutgoing'] = {};
  const callContacts = new Map<string, Set<string>>();
  for (const p of owners) {
    outgoing[p.number] = { calls: 0, sms: 0, callContacts: 0 };
    callContacts.set(p.number, new Set());
  }
  const perPair: CaseTruth['perPair'] = {};
  const cdrNumbers = new Set<string>();
  const byPair = new Map<string, number[]>();
  for (const e of events) {
    const inFiles = ownerSet.has(e.from) || ownerSet.has(e.to);
    if (!inFiles) continue;
    cdrNumbers.add(e.from);
    cdrNumbers.add(e.to);
    for (const n of [e.from, e.to]) {
      const o = perOwner[n];
      if (!o) continue;
      if (e.kind === 'call') {
        o.calls++;
        o.seconds += e.seconds;
        callContacts.get(n)!.add(n === e.from ? e.to : e.from);
      } else o.sms++;
      if (n === e.from) outgoing[n][e.kind === 'call' ? 'calls' : 'sms']++;
    }
    const key = pairKey(e.from, e.to);
    const pair = (perPair[key] ??= { calls: 0, sms: 0 });
    if (e.kind === 'call') pair.calls++;
    else pair.sms++;
    const times = byPair.get(key);
    if (times) times.push(e.at);
    else byPair.set(key, [e.at]);
  }
  const chainLengths: number[] = [];
  for (const times of byPair.values()) {
    let run = 1;
    for (let i = 1; i <= times.length; i++) {
      if (i < times.length && times[i] - times[i - 1] <= CHAIN_GAP_MS) run++;
      else {
        if (run >= 2) chainLengths.push(run);
        run = 1;
      }
    }
  }
  // An owner is B party of another owner's row whenever the two had an event.
  const bothSides = owners.filter((p) => events.some((e) => (e.from === p.number || e.to === p.number)
    && ownerSet.has(e.from === p.number ? e.to : e.from))).map((p) => p.number).sort();

  // The handsets each owner's rows show: the second one only once it was in use.
  const handsetsOf = new Map<string, Set<string>>();
  for (const p of owners) {
    for (const e of events) {
      if (e.from !== p.number && e.to !== p.number) continue;
      const set = handsetsOf.get(p.number) ?? new Set<string>();
      set.add(p.swapAt !== null && e.at >= p.swapAt ? p.imeis[1] : p.imeis[0]);
      handsetsOf.set(p.number, set);
    }
  }

  const smsNumbers = new Set<string>();
  const smsOwner = people[0].number;
  for (const e of events) if (e.kind === 'sms' && (e.from === smsOwner || e.to === smsOwner)) [e.from, e.to].forEach((n) => smsNumbers.add(n));

  const moneyPerAccount: CaseTruth['moneyPerAccount'] = {};
  let paired = 0;
  for (const t of transfers) {
    for (const n of [t.from, t.to]) (moneyPerAccount[n] ??= { bkash: 0, nagad: 0 })[t.provider]++;
    if (t.provider === 'bkash' && [people[0].number, people[1].number].every((h) => h === t.from || h === t.to)) paired++;
  }
  return {
    cdrRows: cdrFiles.reduce((n, f) => n + f.records.length, 0),
    perOwner, perPair, cdrNumbers: cdrNumbers.size,
    perOwnerOutgoing: Object.fromEntries(Object.entries(outgoing).map(([n, o]) => [n, { ...o, callContacts: callContacts.get(n)!.size }])),
    handsets: [...handsetsOf.values()].reduce((n, set) => n + set.size, 0),
    sims: handsetsOf.size,
    simsInSeveralHandsets: [...handsetsOf.values()].filter((set) => set.size > 1).length,
    chainLengths: chainLengths.sort((a, b) => a - b),
    bothSides,
    duplicateGroups: duplicateRows, duplicateRows,
    smsRows: sms.length, smsNumbers: smsNumbers.size,
    lacRows: lac.length,
    money: {
      transfers: transfers.length, statementRows: bkash.length + nagad.length, pairedTransfers: paired,
      totalAmount: transfers.reduce((n, t) => n + t.amount, 0),
      bkashTransfers: transfers.filter((t) => t.provider === 'bkash').length, nagadTransfers: transfers.filter((t) => t.provider === 'nagad').length,
    },
    moneyPerAccount,
  };
}
