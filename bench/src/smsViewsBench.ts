// SMS views on synthetic messages: the store filter and the grid sort, the
// dashboard and timeline aggregation, and a content search as applied from
// the search box (search + sort + first page). Run through bench/sms-views.
import { filterSmsRecords } from '../../ui/sms/smsFilters';
import { initialSmsFilterState, type SmsRecord } from '../../ui/sms/smsRecord';
import { sortSmsRows } from '../../ui/sms/smsGridModel';
import { smsDailyActivity, smsDashboard } from '../../ui/sms/smsDailyActivity';
import { searchSmsContentPositions, sortContentResults } from '../../ui/sms/smsContentSearch';
import { buildSmsContactLinks } from '../../ui/sms/smsContactLinks';
import { rechargeList } from '../../ui/sms/detectRecharge';
import { gc, lcg } from './benchKit';

const ms = (t: number) => `${t.toFixed(0)} ms`;

const rand = lcg(4242);
const pick = <T,>(list: readonly T[]) => list[Math.floor(rand() * list.length)];
const pad = (n: number, w = 2) => String(n).padStart(w, '0');

const TEXTS = [
  'Ami ashchi', 'Call koro', 'Thik ache', 'Kal dekha hobe', 'Taka pathiye dao', 'Ok', 'Kothay tumi?',
  'Recharge successful. Amount 50 Tk. TrxID 9AB7C6D5E4', 'Your OTP is 482913. Do not share it.', 'আমি আসছি, অপেক্ষা করো',
  'Meeting at 7 near the market, bring the papers', 'Send Money Tk 2,500.00 to 01819556677 successful. TxnID 71AB3K9Q',
];

/** `total` messages of 20 subscribers with 3,000 contacts each over 90 days. */
function makeRecords(total: number): SmsRecord[] {
  const out: SmsRecord[] = [];
  const subs = Array.from({ length: 20 }, (_, i) => `88017${pad(11_000_000 + i, 8)}`);
  const contacts = Array.from({ length: 3_000 }, (_, i) => `88018${pad(20_000_000 + i * 7, 8)}`);
  const services = ['NAGAD', 'bKash', 'GP', 'Flexiload', '16216'];
  const start = Date.UTC(2026, 0, 1);
  for (let i = 0; i < total; i++) {
    const a = subs[i % subs.length];
    const b = rand() < 0.05 ? pick(services) : pick(contacts);
    const out_ = rand() < 0.5;
    const d = new Date(start + Math.floor(rand() * 90 * 86_400_000));
    const Timestamp = d.toISOString();
    const dir = out_ ? 'SMSMO' : 'SMSMT';
    out.push({
      id: `m${i}`, sourceFileId: 'f', fileName: 'sms.xlsx', rowIndex: i + 2, Timestamp, PrimaryUserInRecord: a, OtherPartyOrServiceInRecord: b,
      OriginalDirection: dir, Content: `${pick(TEXTS)} ${i % 97}`, Initiator: out_ ? a : b, Recipient: out_ ? b : a,
    });
  }
  return out;
}

function time<T>(f: () => T): [T, number] {
  const t0 = performance.now();
  const v = f();
  return [v, performance.now() - t0];
}

for (const n of [100_000, 500_000]) {
  const records = makeRecords(n);
  gc();
  const rows: Array<[string, number]> = [];
  // First sort parses every time once; later sorts read the kept times.
  rows.push(['grid sort by time, first (parses times)', time(() => sortSmsRows(records, { key: 'Timestamp', dir: 'desc' }))[1]]);
  rows.push(['grid sort by time, again', time(() => sortSmsRows(records, { key: 'Timestamp', dir: 'asc' }))[1]]);
  rows.push(['grid sort by B party (text)', time(() => sortSmsRows(records, { key: 'OtherPartyOrServiceInRecord', dir: 'asc' }))[1]]);
  rows.push(['grid sort by content (text)', time(() => sortSmsRows(records, { key: 'Content', dir: 'asc' }))[1]]);
  const f = { ...initialSmsFilterState(), searchTerm: 'taka' };
  const [filtered, tf] = time(() => filterSmsRecords(records, f));
  rows.push([`store filter "taka" (${filtered.length} kept)`, tf]);
  rows.push(['store filter with a date range', time(() => filterSmsRecords(records, { ...initialSmsFilterState(), dateFrom: '2026-02-01', dateTo: '2026-02-28' }))[1]]);
  rows.push(['grid sort of the filtered list', time(() => sortSmsRows(filtered, { key: 'Timestamp', dir: 'desc' }))[1]]);
  rows.push(['dashboard totals and top lists', time(() => smsDashboard(records))[1]]);
  rows.push(['daily aggregation (dashboard, timeline)', time(() => smsDailyActivity(records))[1]]);
  rows.push(['recharge list', time(() => rechargeList(records))[1]]);
  rows.push(['contact links', time(() => buildSmsContactLinks(records))[1]]);
  // Content search as applied from the box: search, sort newest first, first page.
  const apply = (k: string) => time(() => sortContentResults(records, searchSmsContentPositions(records, k), { key: 'Timestamp', dir: 'desc' }).slice(0, 15));
  rows.push(['content search "t", first (lower-cases texts)', apply('t')[1]]);
  for (const k of ['ta', 'tak', 'taka', 'otp', 'আমি', 'no such words']) rows.push([`content search "${k}"`, apply(k)[1]]);
  console.log(`\n${n.toLocaleString('en-US')} messages`);
  for (const [label, t] of rows) console.log(`  ${label.padEnd(48)} ${ms(t).padStart(8)}`);
  const longest = rows.reduce((a, b) => (b[1] > a[1] ? b : a));
  const search = rows.filter(([l]) => l.startsWith('content search') && !l.includes('first'));
  console.log(`  longest main-thread block: ${ms(longest[1])} (${longest[0]})`);
  console.log(`  content search per keystroke, worst after the first: ${ms(Math.max(...search.map((r) => r[1])))} (goal under 200 ms at 500,000)`);
}
