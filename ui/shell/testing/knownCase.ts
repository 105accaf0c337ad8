// A case built from known events, written into the files operators deliver
// (CDR workbooks of two operators, one without a title row; a LAC/cell dump;
// SMS, IPDR and VoIP logs; a Nagad and two bKash statements; a WhatsApp
// export), with the answers every view must give beside it. The answers are
// worked out from the events here, never from what the views compute.
//
// Planted: a SIM in two handsets; two numbers on one cell at night, calling
// each other; a call chain; a money chain across two operators (with the
// transfer between the two bKash holders in both their statements, under one
// transaction id); a trip to other towers; a repeated row; an IPDR
// subscriber known only by IMSI; VoIP missed calls. `scale` multiplies the
// background traffic (the benchmark runs x100); the planted events stay.
import * as XLSX from '@e965/xlsx';
import type { TowerRecord } from '../../towers/towerDatabase';

export type KnownSource = 'cdr' | 'lac' | 'sms' | 'ipdr' | 'voip' | 'nagad' | 'bkash' | 'whatsapp';

export interface KnownCaseFile {
  source: KnownSource;
  name: string;
  /** Sheet rows as written (every source but WhatsApp). */
  rows?: Array<Array<string | number>>;
  /** The chat export's text (WhatsApp). */
  text?: string;
}

interface Person {
  msisdn: string;
  local: string;
  imsi: string;
  imeis: string[];
  name: string;
}

// Fictitious people: three subscribers with CDRs and the fourth at the end of both chains.
export const P1: Person = { msisdn: '8801711000101', local: '01711000101', imsi: '470010000000101', imeis: ['356000000000011', '356000000000012'], name: 'Rahim' };
export const P2: Person = { msisdn: '8801811000202', local: '01811000202', imsi: '470020000000202', imeis: ['356000000000021'], name: 'Karim' };
export const P3: Person = { msisdn: '8801911000303', local: '01911000303', imsi: '470010000000303', imeis: ['356000000000031'], name: 'Jamal' };
export const P4: Person = { msisdn: '8801511000404', local: '01511000404', imsi: '', imeis: [], name: 'Sohel' };
const CONTACTS = ['8801712000001', '8801713000002', '8801714000003', '8801715000004', '8801716000005', '8801717000006', '8801718000007', '8801719000008'];
const AGENT = '01819000999';
const IP_NUMBER = '09638112233';
const IMSI_ONLY = '470030000000999';

const tower = (id: string, lac: string, ci: string, latitude: number, longitude: number, address: string): TowerRecord =>
  ({ id, lac, ci, latitude, longitude, address, operator: 'Demo' });
const HOME1 = [tower('h1a', '1200', '14801', 23.81, 90.41, 'Shapla Bazar, Dhaka'), tower('h1b', '1200', '14802', 23.8, 90.42, 'Rupali Road, Dhaka'),
  tower('h1c', '1200', '14803', 23.79, 90.4, 'Station Mor, Dhaka')];
const HOME2 = [tower('h2a', '3100', '2201', 23.46, 91.18, 'Kalibari Road, Cumilla'), tower('h2b', '3100', '2202', 23.47, 91.17, 'Thana Road, Cumilla')];
const HOME3 = [tower('h3a', '1300', '15501', 23.75, 90.38, 'Noapara Ghat, Dhaka'), tower('h3b', '1300', '15502', 23.76, 90.37, 'Amtala Haat, Dhaka')];
const TRIP = [tower('t1', '2500', '30101', 22.35, 91.82, 'Rail Gate, Chattogram'), tower('t2', '2500', '30102', 22.34, 91.83, 'College Gate, Chattogram')];
// The meeting cell: the dump and the CDRs carry no address, the tower list does.
export const MEET = tower('m', '1200', '14845', 23.82, 90.43, 'Kumarpara Haat, Sadar, Dhaka');
export const KNOWN_TOWERS: TowerRecord[] = [...HOME1, ...HOME2, ...HOME3, ...TRIP, MEET];

const DAYS = 10;
const CHAIN_DAY = 6;
const MEET_DAY = 7;
const TRIP_DAY = 8;
const SWAP_DAY = 5;
const MONEY_DAY = 5;

const pad2 = (n: number) => String(n).padStart(2, '0');
/** Local wall-clock text of March 2026 (minutes may carry seconds as a fraction). */
function stamp(day: number, minutes: number, sep = '-'): string {
  const s = Math.round(minutes * 60);
  return `2026${sep}03${sep}${pad2(day)} ${pad2(Math.floor(s / 3600))}:${pad2(Math.floor(s / 60) % 60)}:${pad2(s % 60)}`;
}
const compact = (day: number, minutes: number) => stamp(day, minutes).replace(/[-: ]/g, '');
/** The same moment as a local Date (answers are times, not texts). */
export const at = (day: number, minutes: number) => new Date(2026, 2, day, 0, 0, Math.round(minutes * 60));

interface CallEvent {
  day: number;
  minutes: number;
  usage: 'MOC' | 'MTC' | 'SMSMO' | 'SMSMT';
  other: string;
  duration: number;
  tower: TowerRecord;
}

const USAGES = ['MOC', 'MTC', 'SMSMO', 'SMSMT'] as const;

/** Background events of one subscriber: `3 * scale` a day from 08:00 to 22:00, spaced evenly, to contacts only. */
function background(who: number, home: readonly TowerRecord[], scale: number): CallEvent[] {
  const out: CallEvent[] = [];
  const perDay = 3 * scale;
  const step = (14 * 60) / perDay;
  for (let day = 1; day <= DAYS; day++) {
    for (let k = 0; k < perDay; k++) {
      const usage = USAGES[(k + day + who) % 4];
      out.push({
        day, minutes: 8 * 60 + k * step + who * 0.25, usage, other: CONTACTS[(k * 3 + day + who) % CONTACTS.length],
        duration: usage.startsWith('SMS') ? 0 : 30 + ((k * 7 + day) % 90), tower: home[(k + day) % home.length],
      });
    }
  }
  return out;
}

const byTime = (a: CallEvent, b: CallEvent) => a.day - b.day || a.minutes - b.minutes;

export interface KnownAnswers {
  /** Loaded files, WhatsApp included (the dashboard's Total Files). */
  files: number;
  cdr: {
    recordsPerFile: Record<string, number>;
    records: number;
    /** Groups of repeated rows and the rows a removal deletes. */
    duplicateGroups: number;
    duplicateRows: number;
    devices: string[];
    sims: string[];
    handsetsWithSeveralSims: number;
    simsInSeveralHandsets: number;
    movedSim: { imsi: string; handsets: string[]; changedAt: Date };
    /** The call chain: caller, receiver and start of each call, in order. */
    chain: Array<{ caller: string; receiver: string; at: Date }>;
    /**
     * The chain as the conversation-chain view sees it: none. Each call is
     * one call, held in the caller's and the receiver's files alike, and no
     * pair talks twice within the hour; the relay through P2 and P3 is what
     * the view shows on a search (`relay`).
     */
    chainConversations: Array<{ participants: string[]; start: Date; records: number }>;
    /** The relay of the chain's calls, numbers in case form in call order. */
    relay: string[];
    /** The tower ids of the trip, in the trip day's afternoon. */
    trip: { number: string; day: string; towerIds: string[] };
    /** Numbers on both sides at the meeting cell (CDR use of the same-number view). */
    sameNumberAtMeetCell: string[];
  };
  lac: {
    records: number;
    meetCell: string;
    sameNumber: string[];
    coLocation: { towerId: string; numbers: string[]; address: string };
  };
  /** SMS: the records, and the one recharge among them (the Nagad transfer SMS is none). */
  sms: { records: number; recharges: Array<{ amount: number }> };
  ipdr: { records: number; uniqueUsers: number };
  voip: { calls: number; missed: number; destinations: number; graphNodes: number };
  whatsapp: { messages: number; participants: number; isolated: number };
  money: {
    /** Statement file name -> its holder's account. */
    owners: Record<string, string>;
    statementRows: number;
    /** Rows less the one transfer both bKash holders' statements show. */
    distinctTransfers: number;
    pairedTransfers: number;
    /** The shared transfer: id, amount, sender, receiver. */
    sharedTransfer: { txnId: string; amount: number; from: string; to: string };
    /** The pass-through chain: accounts in order and the amounts of its hops. */
    chain: { accounts: string[]; amounts: number[]; minutes: number };
    /** Cash-ins per bKash statement account (receiver = holder). */
    bkashCashIn: Record<string, number>;
    /** Sum of the distinct transfers' amounts. */
    pooledAmount: number;
  };
}

export interface KnownCase {
  scale: number;
  files: KnownCaseFile[];
  towers: TowerRecord[];
  answers: KnownAnswers;
}

export function buildKnownCase(scale = 1): KnownCase {
  const files: KnownCaseFile[] = [];

  // ---- calls: background, the chain, the meeting night, the trip
  const chain = [
    { from: P1, to: P2, minutes: 10 * 60 + 2, duration: 184 },
    { from: P2, to: P3, minutes: 10 * 60 + 9, duration: 243 },
    { from: P3, to: P4, minutes: 10 * 60 + 17, duration: 97 },
  ];
  const chainOf = (who: Person, home: readonly TowerRecord[]): CallEvent[] => chain.flatMap((c) => [
    ...(c.from === who ? [{ day: CHAIN_DAY, minutes: c.minutes, usage: 'MOC' as const, other: c.to.msisdn, duration: c.duration, tower: home[0] }] : []),
    ...(c.to === who ? [{ day: CHAIN_DAY, minutes: c.minutes + 0.2, usage: 'MTC' as const, other: c.from.msisdn, duration: c.duration, tower: home[0] }] : []),
  ]);
  // The night of the meeting: both on the meeting cell, and P1 calls P3 from it at 21:57.
  const night = (day: number, m: number, usage: CallEvent['usage'], other: string, duration: number): CallEvent => ({ day, minutes: m, usage, other, duration, tower: MEET });
  const p1Night = [night(MEET_DAY, 21 * 60 + 5, 'MOC', CONTACTS[0], 61), night(MEET_DAY, 21 * 60 + 30, 'MTC', CONTACTS[1], 45),
    night(MEET_DAY, 21 * 60 + 57, 'MOC', P3.msisdn, 140), night(MEET_DAY, 22 * 60 + 20, 'SMSMO', CONTACTS[2], 0)];
  const p3Night = [night(MEET_DAY, 21 * 60 + 8, 'MTC', CONTACTS[3], 52), night(MEET_DAY, 21 * 60 + 57 + 1 / 3, 'MTC', P1.msisdn, 140),
    night(MEET_DAY, 22 * 60 + 40, 'SMSMT', CONTACTS[4], 0)];

  const p1 = [...background(0, HOME1, scale), ...chainOf(P1, HOME1), ...p1Night];
  // The trip: every background event of P1 after noon of the trip day is on the trip towers.
  for (const e of p1) if (e.day === TRIP_DAY && e.minutes >= 12 * 60) e.tower = TRIP[Math.round(e.minutes) % TRIP.length];
  const p2 = [...background(1, HOME2, scale), ...chainOf(P2, HOME2)];
  const p3 = [...background(2, HOME3, scale), ...chainOf(P3, HOME3), ...p3Night];
  for (const list of [p1, p2, p3]) list.sort(byTime);
  const tripTowers = [...new Set(p1.filter((e) => e.day === TRIP_DAY && e.minutes >= 12 * 60).map((e) => `${e.tower.lac}-${e.tower.ci}`))];

  // P1's SIM moves from the first handset to the second on the swap day.
  const p1Imei = (e: CallEvent) => (e.day < SWAP_DAY ? P1.imeis[0] : P1.imeis[1]);
  const firstInSecond = p1.find((e) => e.day >= SWAP_DAY)!;

  const gpHeader = ['START_DTTIME', 'PROVIDER_NAME', 'APARTY', 'BPARTY', 'CALL_DURATION', 'USAGE_TYPE', 'NETWORK_TYPE',
    'MCCSTARTA', 'MNCSTARTA', 'LACSTARTA', 'CISTARTA', 'IMEI', 'IMSI', 'ADDRESS'];
  const p1Rows = p1.map((e) => [stamp(e.day, e.minutes), 'Grameenphone', P1.msisdn, e.other, String(e.duration), e.usage, '2G',
    '470', '01', e.tower.lac, e.tower.ci, p1Imei(e), P1.imsi, '']);
  files.push({ source: 'cdr', name: `GP_CDR_${P1.local}.xlsx`, rows: [gpHeader, ...p1Rows] });
  const robiHeader = ['Start Time', 'Operator', 'A Party', 'B Party', 'Duration', 'Call Type', 'Network Type', 'MCC', 'MNC', 'LAC', 'Cell ID', 'IMEI', 'IMSI', 'Address'];
  const p2Rows = p2.map((e) => [stamp(e.day, e.minutes, '/'), 'Robi', P2.msisdn, e.other, e.duration, e.usage, '4G', '470', '02', e.tower.lac, e.tower.ci, P2.imeis[0], P2.imsi, '']);
  files.push({ source: 'cdr', name: `Robi_CDR_${P2.local}.xlsx`, rows: [robiHeader, ...p2Rows] });
  // Without a title row, compact times; one row delivered twice.
  const p3Rows: Array<Array<string | number>> = p3.map((e) => [compact(e.day, e.minutes), 'GP', P3.msisdn, e.other, String(e.duration), e.usage, '3G',
    '470', '01', e.tower.lac, e.tower.ci, P3.imeis[0], P3.imsi, '']);
  p3Rows.splice(3, 0, [...p3Rows[2]]);
  files.push({ source: 'cdr', name: `GP_CDR_${P3.local}_noheader.xlsx`, rows: p3Rows });

  // ---- the LAC/cell dump of the meeting cell for the night, with passers-by far apart
  const lacHeader = ['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI', 'Address'];
  const lacRows: Array<Array<string | number>> = [];
  const passers = 4 * scale;
  for (let k = 0; k < passers; k++) {
    // Half before 21:00, half after 23:00: the passers-by meet neither the pair nor (at scale 1) each other.
    const m = k % 2 === 0 ? 20 * 60 + (k / 2) * (55 / Math.max(1, passers / 2)) : 23 * 60 + 5 + ((k - 1) / 2) * (50 / Math.max(1, passers / 2));
    lacRows.push([stamp(MEET_DAY, m), `88017990${String(k).padStart(5, '0')}`, CONTACTS[k % CONTACTS.length], USAGES[k % 4], k % 4 > 1 ? 0 : 30, MEET.lac, MEET.ci, `35799${String(k).padStart(10, '0')}`, '']);
  }
  for (const e of p1Night) lacRows.push([stamp(e.day, e.minutes), P1.msisdn, e.other, e.usage, e.duration, MEET.lac, MEET.ci, p1Imei(e), '']);
  for (const e of p3Night) lacRows.push([stamp(e.day, e.minutes), P3.msisdn, e.other, e.usage, e.duration, MEET.lac, MEET.ci, P3.imeis[0], '']);
  lacRows.sort((a, b) => (String(a[0]) < String(b[0]) ? -1 : 1));
  files.push({ source: 'lac', name: `LAC_${MEET.lac}_${MEET.ci}_2026-03-07.xlsx`, rows: [lacHeader, ...lacRows] });

  // ---- SMS of P1
  const smsHeader = ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content'];
  const smsRows: Array<Array<string | number>> = [];
  for (let k = 0; k < 12 * scale; k++) {
    smsRows.push([stamp(1 + (k % DAYS), 9 * 60 + (k % 600)), P1.msisdn, CONTACTS[k % CONTACTS.length], k % 2 ? 'SMSMT' : 'SMSMO', ['Ami ashchi', 'Thik ache', 'Ok'][k % 3]]);
  }
  smsRows.push([stamp(3, 9 * 60 + 12), P1.msisdn, '16216', 'SMSMT', 'Recharge Tk 500 successful. Your balance is Tk 512.40']);
  smsRows.push([stamp(MONEY_DAY, 14 * 60 + 3), P1.msisdn, 'NAGAD', 'SMSMT', `Send Money Tk 25,000.00 to ${P2.local} successful. TxnID 71AB3K9Q`]);
  smsRows.sort((a, b) => (String(a[0]) < String(b[0]) ? -1 : 1));
  files.push({ source: 'sms', name: `SMS_${P1.local}.xlsx`, rows: [smsHeader, ...smsRows] });

  // ---- IPDR: P1 with MSISDN and IMSI, a second subscriber known only by IMSI
  const ipdrHeader = ['MSISDN', 'IMSI', 'IMEISV', 'Start Time', 'End Time', 'MS IP', 'MS Port', 'Server IP', 'Server Port',
    'Public IP', 'Public Port', 'Uplink Traffic(Byte)', 'Downlink Traffic(Byte)', 'Category Type', 'Application Type', 'URL', 'ECGI'];
  const apps = [['Social Network', 'Facebook', 'www.facebook.com', '157.240.1.35'], ['Instant Messaging', 'WhatsApp', 'web.whatsapp.com', '157.240.7.54'],
    ['Web Browsing', 'HTTP', 'www.prothomalo.com', '104.18.20.61']];
  const ipdrRows: Array<Array<string | number>> = [];
  const ipdrP1 = 20 * scale;
  const ipdrOther = 5 * scale;
  for (let k = 0; k < ipdrP1 + ipdrOther; k++) {
    const mine = k < ipdrP1;
    const [cat, app, url, ip] = apps[k % apps.length];
    const day = 1 + (k % DAYS);
    const start = 7 * 60 + (k * 13) % (15 * 60);
    ipdrRows.push([mine ? P1.msisdn : '', mine ? P1.imsi : IMSI_ONLY, mine ? `${P1.imeis[0]}01` : '35800000000009901', stamp(day, start), stamp(day, start + 5),
      `10.20.${k % 250}.${1 + (k % 200)}`, 40000 + k, ip, 443, `103.110.${k % 250}.${1 + (k % 200)}`, 2000 + k, 1000 + k, 5000 + k * 3, cat, app, url, `470-01-${HOME1[0].lac}-${HOME1[0].ci}`]);
  }
  files.push({ source: 'ipdr', name: `IPDR_${P1.local}.xlsx`, rows: [['IPDR Report'], ['Period: 01-03-2026 to 10-03-2026'], ipdrHeader, ...ipdrRows] });

  // ---- VoIP of an IP number: calls to and from P1 and P2, every fifth one missed
  const voipHeader = ['Date & Time', 'Phone Number', 'Direction Name', 'IP Address', 'Duration (min)'];
  const voipRows: Array<Array<string | number>> = [];
  let missed = 0;
  for (let k = 0; k < 10 * scale; k++) {
    const peer = k % 2 ? P2.msisdn : P1.msisdn;
    const isMissed = k % 5 === 4;
    if (isMissed) missed++;
    const dir = isMissed ? 'Missed call' : k % 3 === 0 ? `Incoming call from ${peer} (WhatsApp)` : `Outgoing call to ${peer} (IMO)`;
    voipRows.push([stamp(1 + (k % DAYS), 10 * 60 + k), IP_NUMBER, dir, `103.101.${k % 250}.${1 + (k % 200)}`, isMissed ? '0.0' : (1 + (k % 20) / 10).toFixed(1)]);
  }
  files.push({ source: 'voip', name: `VoIP_${IP_NUMBER}.xlsx`, rows: [voipHeader, ...voipRows] });

  // ---- money: P1 (Nagad) -> P2 25,000; P2 cashes in 24,500 on bKash, sends 24,000 to P3; P3 sends 23,500 to P4
  const nagadHeader = ['SI.', 'TXN_DATE_TIME', 'TXN ID', 'TXN TYPE', 'STATEMENT_FOR_ACC', 'TXN_WITH_ACC', 'CHANNEL', 'REFERENCE',
    'TXN_TYPE_DR_CR', 'TXN_AMT', 'AVAILABLE_BLC_AFTER_TXN', 'STATUS'];
  interface Txn { day: number; minutes: number; type: string; credit: boolean; amount: number; other: string; id: string; ref: string }
  const smallTxns = (seed: number, idPrefix: string): Txn[] => {
    const out: Txn[] = [];
    for (let k = 0; k < 2 * DAYS * scale; k++) {
      const credit = (k + seed) % 3 === 0;
      // Small amounts to and from contacts, hours apart from the chain: nothing here pairs or passes through.
      out.push({ day: 1 + (k % DAYS), minutes: 8 * 60 + ((k * 37 + seed * 11) % 300), type: credit ? 'Cash In' : 'Send Money', credit, amount: 100 + ((k * 50 + seed * 30) % 2000),
        other: CONTACTS[(k + seed) % CONTACTS.length].slice(2), id: `${idPrefix}${String(k).padStart(6, '0')}`, ref: '' });
    }
    return out;
  };
  const nagad = [...smallTxns(1, 'NG'), { day: MONEY_DAY, minutes: 14 * 60 + 2, type: 'Send Money', credit: false, amount: 25000, other: P2.local, id: '71AB3K9Q', ref: 'family' }];
  nagad.sort((a, b) => a.day - b.day || a.minutes - b.minutes);
  let balance = 60000;
  const nagadRows = nagad.map((t, i) => {
    balance += t.credit ? t.amount : -t.amount;
    return [i + 1, stamp(t.day, t.minutes), t.id, t.type, P1.local, t.other, 'APP', t.ref, t.credit ? 'CR' : 'DR', `${t.amount.toLocaleString('en-US')}.00`, balance.toFixed(2), 'Success'];
  });
  files.push({ source: 'nagad', name: `Nagad_Statement_${P1.local}.xlsx`, rows: [['Nagad Account Statement'], [`Account: ${P1.local}`, 'Period: 01/03/2026 - 10/03/2026'], nagadHeader, ...nagadRows] });

  const bkashHeader = ['SL', 'Trx Id', 'Transaction Date', 'Trx Type', 'Sender', 'Receiver', 'Receiver Name', 'Reference', 'Transacted Amount', 'Fee', 'Balance'];
  const SHARED_ID = 'BK5CHAIN02';
  const bkashStatement = (holder: Person, seed: number, planted: Array<{ minutes: number; type: string; sender: string; receiver: string; amount: number; id: string; ref: string }>) => {
    const txns = [
      ...smallTxns(seed, `B${seed}`).map((t) => ({ minutes: t.minutes, day: t.day, type: t.type, sender: t.credit ? t.other : holder.local, receiver: t.credit ? holder.local : t.other, amount: t.amount, id: t.id, ref: '' })),
      ...planted.map((p) => ({ ...p, day: MONEY_DAY })),
    ].sort((a, b) => a.day - b.day || a.minutes - b.minutes);
    let b = 80000;
    return txns.map((t, i) => {
      const debit = t.sender === holder.local;
      b += debit ? -t.amount : t.amount;
      return [i + 1, t.id, stamp(t.day, t.minutes), t.type, t.sender, t.receiver, '', t.ref, t.amount, 0, b];
    });
  };
  const p2Money = bkashStatement(P2, 2, [
    { minutes: 14 * 60 + 31, type: 'Cash In', sender: AGENT, receiver: P2.local, amount: 24500, id: 'BK5CASHIN1', ref: 'agent' },
    { minutes: 14 * 60 + 48, type: 'Send Money', sender: P2.local, receiver: P3.local, amount: 24000, id: SHARED_ID, ref: 'bhai' },
  ]);
  const p3Money = bkashStatement(P3, 3, [
    { minutes: 14 * 60 + 48, type: 'Receive Money', sender: P2.local, receiver: P3.local, amount: 24000, id: SHARED_ID, ref: 'bhai' },
    { minutes: 15 * 60 + 20, type: 'Send Money', sender: P3.local, receiver: P4.local, amount: 23500, id: 'BK5CHAIN03', ref: 'done' },
  ]);
  files.push({ source: 'bkash', name: `bKash_Statement_${P2.local}.xlsx`, rows: [bkashHeader, ...p2Money] });
  files.push({ source: 'bkash', name: `bKash_Statement_${P3.local}.xlsx`, rows: [bkashHeader, ...p3Money] });

  // ---- WhatsApp between P1 and P2
  const chat = [
    '3/5/26, 1:45 PM - Rahim: Taka ready?',
    '3/5/26, 1:47 PM - Karim: Haan. Nagad e pathao',
    '3/5/26, 2:03 PM - Rahim: Pathalam 25000',
    '3/5/26, 2:32 PM - Karim: Cash in korlam',
    '3/6/26, 10:01 AM - Rahim: Call dicchi',
    '3/7/26, 9:15 PM - Karim: <Media omitted>',
  ];
  files.push({ source: 'whatsapp', name: 'WhatsApp Chat with Karim.txt', text: chat.join('\r\n') + '\r\n' });

  // ---- the answers
  const sum = (rows: ReadonlyArray<ReadonlyArray<string | number>>, pick: (r: ReadonlyArray<string | number>) => number) => rows.reduce((s, r) => s + pick(r), 0);
  const amountOf = (r: ReadonlyArray<string | number>) => Number(String(r[9]).replace(/,/g, ''));
  const moneyRows = nagadRows.length + p2Money.length + p3Money.length;
  const pooledAmount = sum(nagadRows, amountOf) + sum(p2Money, (r) => Number(r[8])) + sum(p3Money, (r) => Number(r[8])) - 24000;
  const cashInOf = (rows: ReadonlyArray<ReadonlyArray<string | number>>, holder: Person) =>
    sum(rows.filter((r) => r[3] === 'Cash In' && r[5] === holder.local), (r) => Number(r[8]));

  const answers: KnownAnswers = {
    files: files.length,
    cdr: {
      recordsPerFile: { [files[0].name]: p1Rows.length, [files[1].name]: p2Rows.length, [files[2].name]: p3Rows.length },
      records: p1Rows.length + p2Rows.length + p3Rows.length,
      duplicateGroups: 1,
      duplicateRows: 1,
      devices: [...P1.imeis, ...P2.imeis, ...P3.imeis].sort(),
      sims: [P1.imsi, P2.imsi, P3.imsi].sort(),
      handsetsWithSeveralSims: 0,
      simsInSeveralHandsets: 1,
      movedSim: { imsi: P1.imsi, handsets: [...P1.imeis], changedAt: at(firstInSecond.day, firstInSecond.minutes) },
      chain: chain.map((c) => ({ caller: c.from.msisdn, receiver: c.to.msisdn, at: at(CHAIN_DAY, c.minutes) })),
      chainConversations: [],
      relay: chain.map((c) => c.from.local).concat(P4.local),
      trip: { number: P1.msisdn, day: `2026-03-${pad2(TRIP_DAY)}`, towerIds: tripTowers.sort() },
      sameNumberAtMeetCell: [P1.msisdn, P3.msisdn],
    },
    lac: {
      records: lacRows.length,
      meetCell: `${MEET.lac}-${MEET.ci}`,
      sameNumber: [P1.msisdn, P3.msisdn],
      coLocation: { towerId: `${MEET.lac}-${MEET.ci}`, numbers: [P1.msisdn, P3.msisdn], address: MEET.address! },
    },
    sms: { records: smsRows.length, recharges: [{ amount: 500 }] },
    ipdr: { records: ipdrRows.length, uniqueUsers: 2 },
    voip: { calls: voipRows.length, missed, destinations: 2, graphNodes: 3 },
    whatsapp: { messages: chat.length, participants: 2, isolated: 0 },
    money: {
      owners: { [`Nagad_Statement_${P1.local}.xlsx`]: P1.local, [`bKash_Statement_${P2.local}.xlsx`]: P2.local, [`bKash_Statement_${P3.local}.xlsx`]: P3.local },
      statementRows: moneyRows,
      distinctTransfers: moneyRows - 1,
      pairedTransfers: 1,
      sharedTransfer: { txnId: SHARED_ID, amount: 24000, from: P2.local, to: P3.local },
      chain: { accounts: [P1.local, P2.local, P3.local, P4.local], amounts: [25000, 24500, 24000, 23500], minutes: 78 },
      bkashCashIn: { [P2.local]: cashInOf(p2Money, P2), [P3.local]: cashInOf(p3Money, P3) },
      pooledAmount,
    },
  };
  return { scale, files, towers: KNOWN_TOWERS, answers };
}

/** A sheet file as an operator delivers it (.xlsx bytes). */
export function knownCaseWorkbook(file: KnownCaseFile): Uint8Array<ArrayBuffer> {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(file.rows ?? []), 'Sheet1');
  return new Uint8Array(XLSX.write(wb, { type: 'array', bookType: 'xlsx', compression: true }) as ArrayBuffer);
}
