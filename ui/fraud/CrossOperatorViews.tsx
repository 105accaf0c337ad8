// The "MFS Overview" views over all three operators: accounts found with
// several operators, the data-quality check, the unified totals and the
// query builder. Their texts are Bengali.
import { useDeferredValue, useMemo, useRef, useState } from 'react';
import { formatDateTime } from '../base/dateUtils';
import { downloadCSV, downloadJSON } from '../base/exportUtils';
import { SortTable, type TableColumn } from '../base/SortTable';
import { NoticeCard, StatTiles } from '../base/viewKit';
import type { ViewProps } from '../base/viewTypes';
import {
  checkMfsDataQuality, findCrossOperatorAccountsInPool, formatBdNumberDisplay, runMfsQuery, summariseMfsPool, transferCountNote,
  type CrossOperatorAccount, type MfsQualityIssue, type MfsQualityReport, type MfsQuery,
} from './crossOperator';
import { poolFigures, type MfsProvider, type MfsTransaction } from './mfsTransactions';
import { FRAUD_TILE } from './FraudBox';
import { MfsEmptyState, PoolProgress, poolViewState } from './MfsEmptyState';
import { StatementSearchChips } from '../mobile_money';
import { useMfsPool } from './useMfsPool';
import './fraud.css';

const bnCount = new Intl.NumberFormat('bn-BD', { maximumFractionDigits: 0 });
/** A whole number in Bengali digits; a missing value reads "০". */
export const bengaliCount = (n: number | null | undefined) => (typeof n === 'number' && Number.isFinite(n) ? bnCount.format(Math.round(n)) : '০');
const grouping = new Intl.NumberFormat('en-US');
const todayUtc = () => new Date().toISOString().slice(0, 10);
const PROVIDERS: readonly MfsProvider[] = ['nagad', 'bkash', 'roket'];
const PROVIDER_LABEL: Record<MfsProvider, string> = { nagad: 'Nagad', bkash: 'bKash', roket: 'Roket' };

function ProviderTag({ provider }: { provider: MfsProvider }) {
  return <span className={`fraud-provider fraud-provider-${provider}`}><span className="fraud-provider-dot" aria-hidden="true" />{PROVIDER_LABEL[provider]}</span>;
}

// ---------------------------------------------------------------- linkage

const mark = (b: boolean) => (b ? '✓' : '-');
const linkageColumns: TableColumn<CrossOperatorAccount>[] = [
  { label: 'অ্যাকাউন্ট', cell: (a) => formatBdNumberDisplay(a.displayAccount) },
  { label: 'নগদ', cell: (a) => mark(a.inNagad) },
  { label: 'বিকাশ', cell: (a) => mark(a.inBkash) },
  { label: 'রকেট', cell: (a) => mark(a.inRoket) },
  { label: 'নগদ #', cell: (a) => a.nagadCount },
  { label: 'বিকাশ #', cell: (a) => a.bkashCount },
  { label: 'রকেট #', cell: (a) => a.roketCount },
  { label: 'মোট ট্রানজেকশন', cell: (a) => a.totalTxns },
  { label: 'অপারেটর', cell: (a) => a.operatorCount },
];

export function CrossOperatorLinkage(_: ViewProps) {
  const poolState = useMfsPool();
  const { pool, ready, progress, recordCount } = poolState;
  const [min, setMin] = useState(2);
  const figures = useMemo(() => poolFigures(pool), [pool]);
  const all = useMemo(() => findCrossOperatorAccountsInPool(pool), [pool]);
  const rows = useMemo(() => all.filter((a) => a.operatorCount >= min), [all, min]);
  if (recordCount === 0) {
    return <MfsEmptyState title="ক্রস-অপারেটর লিংকেজ দেখতে নগদ, বিকাশ ও/অথবা রকেট ডেটা আপলোড করুন।" line="কমপক্ষে দুইটি অপারেটরের ডেটা থাকলে একই অ্যাকাউন্ট লিংক করা হবে।" />;
  }
  if (!ready) return <PoolProgress progress={progress} />;
  const exportCsv = () => downloadCSV(`mfs_cross_operator_linkage_${todayUtc()}.csv`,
    rows.map((a) => [a.displayAccount, a.inNagad ? 'হ্যাঁ' : 'না', a.inBkash ? 'হ্যাঁ' : 'না', a.inRoket ? 'হ্যাঁ' : 'না', a.nagadCount, a.bkashCount, a.roketCount, a.totalTxns, a.operatorCount]),
    ['অ্যাকাউন্ট', 'নগদ', 'বিকাশ', 'রকেট', 'নগদ ট্রানজেকশন', 'বিকাশ ট্রানজেকশন', 'রকেট ট্রানজেকশন', 'মোট ট্রানজেকশন', 'অপারেটর সংখ্যা']);
  return (
    <div className="fraud-view" data-testid="mfs-linkage">
      <header className="fraud-header">
        <h2>ক্রস-অপারেটর অ্যাকাউন্ট লিংকেজ</h2>
        <p className="muted">একই অ্যাকাউন্ট নগদ, বিকাশ ও রকেটে থাকলে লিংক করে দেখায়।</p>
        <StatementSearchChips />
        <p className="small muted" data-testid="transfer-count-note">{transferCountNote(figures, (n) => grouping.format(n))}</p>
      </header>
      <StatTiles classes={FRAUD_TILE} items={[
        ['নগদ ট্রানজেকশন', grouping.format(figures.byProvider.nagad.transfers)],
        ['বিকাশ ট্রানজেকশন', grouping.format(figures.byProvider.bkash.transfers)],
        ['রকেট ট্রানজেকশন', grouping.format(figures.byProvider.roket.transfers)],
        ['লিংকড অ্যাকাউন্ট', grouping.format(rows.length)],
      ]} />
      <div className="fraud-controls">
        <label>ন্যূনতম অপারেটর
          <select value={min} onChange={(e) => setMin(Number(e.target.value))}>
            <option value={2}>২+ অপারেটর</option>
            <option value={3}>৩ অপারেটর (সব)</option>
          </select>
        </label>
        <button type="button" className="btn" disabled={rows.length === 0} onClick={exportCsv}>CSV এক্সপোর্ট</button>
      </div>
      {rows.length === 0 ? (
        <NoticeCard className="card fraud-section" text="বর্তমান ডেটায় একাধিক অপারেটরে থাকা কোন অ্যাকাউন্ট পাওয়া যায়নি।" hint="ন্যূনতম অপারেটর মান পরিবর্তন করে দেখুন।" hintClass="muted" />
      ) : (
        <SortTable wrapClass="card fraud-table-wrap" className="fraud-table" columns={linkageColumns} rows={rows} rowKey={(a) => a.accountKey} />
      )}
    </div>
  );
}

// ---------------------------------------------------------------- quality

const ISSUES_SHOWN = 200;
const TYPE_LABEL: Record<MfsQualityIssue['type'], string> = { missing: 'অনুপস্থিত', invalid: 'অবৈধ', duplicate: 'ডুপ্লিকেট' };

const issueColumns: TableColumn<MfsQualityIssue>[] = [
  { label: 'প্রদানকারী', cell: (i) => <ProviderTag provider={i.provider} /> },
  { label: 'ধরন', cell: (i) => TYPE_LABEL[i.type] },
  { label: 'বিবরণ', cell: (i) => i.description },
  { label: 'পরামর্শ', cell: (i) => i.suggestion || '-' },
];

export function MfsDataQualityChecker(_: ViewProps) {
  const poolState = useMfsPool();
  const { pool } = poolState;
  const [report, setReport] = useState<MfsQualityReport | null>(null);
  const [running, setRunning] = useState(false);
  const [severity, setSeverity] = useState('all');
  const [type, setType] = useState('all');
  const poolRef = useRef(pool);
  poolRef.current = pool;
  const shown = useMemo(() => (report?.issues ?? []).filter((i) => (severity === 'all' || i.severity === severity) && (type === 'all' || i.type === type)), [report, severity, type]);
  const gate = poolViewState(poolState, 'ডেটা কোয়ালিটি চেক করতে নগদ, বিকাশ ও/অথবা রকেট ডেটা আপলোড করুন।');
  if (gate) return gate;
  const run = () => {
    setRunning(true);
    // A moment first, so the busy state shows before the check holds the thread.
    setTimeout(() => {
      try {
        setReport(checkMfsDataQuality(poolRef.current));
      } finally {
        setRunning(false);
      }
    }, 100);
  };
  return (
    <div className="fraud-view" data-testid="mfs-quality">
      <header className="fraud-header">
        <h2>MFS ডেটা কোয়ালিটি চেকার</h2>
        <p className="muted">ডুপ্লিকেট ও ফরম্যাট ভুল চেক করুন।</p>
      </header>
      <div className="fraud-controls">
        <button type="button" className="btn btn-primary" disabled={running} onClick={run}>{running ? 'চেক করা হচ্ছে...' : 'কোয়ালিটি চেক চালান'}</button>
      </div>
      {report && (
        <>
          <StatTiles classes={FRAUD_TILE} items={[
            ['মোট রেকর্ড', grouping.format(report.totalRecords)],
            ['কোয়ালিটি স্কোর', `${report.qualityScore}%`],
            ['ডুপ্লিকেট', grouping.format(report.stats.duplicates)],
            ['অ্যাকাউন্ট অনুপস্থিত', grouping.format(report.stats.missingAccount)],
            ['অবৈধ ফরম্যাট', grouping.format(report.stats.invalidDate + report.stats.invalidAmount)],
          ]} />
          <div className="fraud-controls">
            <select aria-label="তীব্রতা" value={severity} onChange={(e) => setSeverity(e.target.value)}>
              <option value="all">সব তীব্রতা</option><option value="error">Error</option><option value="warning">Warning</option><option value="info">Info</option>
            </select>
            <select aria-label="ধরন" value={type} onChange={(e) => setType(e.target.value)}>
              <option value="all">সব ধরন</option><option value="missing">অনুপস্থিত</option><option value="invalid">অবৈধ</option><option value="duplicate">ডুপ্লিকেট</option>
            </select>
            <button type="button" className="btn" onClick={() => downloadJSON('mfs_quality_report.json', report)}>JSON</button>
          </div>
          <SortTable wrapClass="card fraud-table-wrap" className="fraud-table" testId="quality-issues" columns={issueColumns}
            rows={shown.slice(0, ISSUES_SHOWN)} rowKey={(i) => i.id} />
          {shown.length > ISSUES_SHOWN && <p className="small muted">প্রথম ২০০টি দেখানো হচ্ছে (মোট {bengaliCount(shown.length)})</p>}
        </>
      )}
    </div>
  );
}

// ---------------------------------------------------------------- dashboard

export function MfsUnifiedDashboard(_: ViewProps) {
  const poolState = useMfsPool();
  const { pool } = poolState;
  const s = useMemo(() => summariseMfsPool(pool), [pool]);
  const figures = useMemo(() => poolFigures(pool), [pool]);
  const gate = poolViewState(poolState, 'ইউনিফাইড ড্যাশবোর্ড দেখতে নগদ, বিকাশ ও/অথবা রকেট ডেটা আপলোড করুন।');
  if (gate) return gate;
  const day = (d: Date | null) => (d ? formatDateTime(d).split(' ')[0] : 'N/A');
  return (
    <div className="fraud-view" data-testid="mfs-dashboard">
      <header className="fraud-header">
        <h2>ইউনিফাইড MFS ড্যাশবোর্ড</h2>
        <p className="muted">নগদ, বিকাশ ও রকেটের সারাংশ একসাথে।</p>
        <StatementSearchChips />
        <p className="small muted" data-testid="transfer-count-note">{transferCountNote(figures, bengaliCount)}</p>
      </header>
      <StatTiles classes={FRAUD_TILE} items={[
        ['মোট ট্রানজেকশন', bengaliCount(s.totalTransactions)],
        ['মোট টাকা (৳)', bengaliCount(s.totalAmount)],
        ['ইউনিক অ্যাকাউন্ট', bengaliCount(s.uniqueAccounts)],
        ['নগদ', bengaliCount(s.byProvider.nagad)],
        ['বিকাশ', bengaliCount(s.byProvider.bkash)],
        ['রকেট', bengaliCount(s.byProvider.roket)],
      ]} />
      <div className="card fraud-section">
        <div>প্রথম ট্রানজেকশন: <strong>{day(s.first)}</strong></div>
        <div>শেষ ট্রানজেকশন: <strong>{day(s.last)}</strong></div>
      </div>
    </div>
  );
}

// ---------------------------------------------------------------- query builder

const RESULTS_SHOWN = 100;
const numberOrNull = (text: string) => (text.trim() === '' || !Number.isFinite(Number(text)) ? null : Number(text));
const timeText = (t: MfsTransaction) => (t.hasTime ? formatDateTime(t.timestamp) : t.timestampStr);

const resultColumns: TableColumn<MfsTransaction>[] = [
  { label: 'অপারেটর', cell: (t) => <ProviderTag provider={t.provider} /> },
  { label: 'তারিখ', cell: timeText },
  { label: 'প্রেরক/প্রাপক', cell: (t) => <>{t.accountPrimary} → {t.accountCounterparty}</> },
  { label: 'দিক', cell: (t) => t.direction },
  { label: 'টাকা', cell: (t) => (t.amountReadable ? grouping.format(t.amount) : '০') },
];

export function MfsAdvancedQueryBuilder(_: ViewProps) {
  const poolState = useMfsPool();
  const { pool } = poolState;
  const [dateFrom, setDateFrom] = useState('');
  const [dateTo, setDateTo] = useState('');
  const [minText, setMinText] = useState('');
  const [maxText, setMaxText] = useState('');
  const [search, setSearch] = useState('');
  const [direction, setDirection] = useState<MfsQuery['direction']>('ALL');
  const [providers, setProviders] = useState<MfsProvider[]>([...PROVIDERS]);
  const query = useDeferredValue<MfsQuery>(useMemo(() => ({
    dateFrom, dateTo, minAmount: numberOrNull(minText), maxAmount: numberOrNull(maxText), search, direction, providers,
  }), [dateFrom, dateTo, minText, maxText, search, direction, providers]));
  const results = useMemo(() => runMfsQuery(pool, query), [pool, query]);
  const figures = useMemo(() => poolFigures(pool), [pool]);
  const gate = poolViewState(poolState, 'কুয়েরি বিল্ডার ব্যবহার করতে নগদ, বিকাশ ও/অথবা রকেট ডেটা আপলোড করুন।');
  if (gate) return gate;
  const toggle = (p: MfsProvider) => setProviders((list) => (list.includes(p) ? list.filter((x) => x !== p) : [...list, p]));
  const exportCsv = () => downloadCSV(`mfs_query_results_${todayUtc()}.csv`,
    results.map((t) => [PROVIDER_LABEL[t.provider], t.txnId, timeText(t), t.accountPrimary, t.accountCounterparty, t.direction, t.amount, t.txnType]),
    ['Provider', 'Txn ID', 'Date', 'Account', 'Counterparty', 'Direction', 'Amount', 'Type']);
  return (
    <div className="fraud-view" data-testid="mfs-query">
      <header className="fraud-header">
        <h2>MFS অ্যাডভান্সড কুয়েরি বিল্ডার</h2>
        <p className="muted">জটিল ফিল্টার দিয়ে MFS ডেটা অনুসন্ধান করুন।</p>
        <StatementSearchChips />
        <p className="small muted" data-testid="transfer-count-note">{transferCountNote(figures, bengaliCount)}</p>
      </header>
      <div className="card fraud-section">
        <div className="fraud-controls">
          <label>তারিখ থেকে<input type="date" value={dateFrom} onChange={(e) => setDateFrom(e.target.value)} /></label>
          <label>তারিখ পর্যন্ত<input type="date" value={dateTo} onChange={(e) => setDateTo(e.target.value)} /></label>
          <label>ন্যূনতম টাকা (৳)<input type="number" placeholder="০" value={minText} onChange={(e) => setMinText(e.target.value)} /></label>
          <label>সর্বোচ্চ টাকা (৳)<input type="number" placeholder="অসীম" value={maxText} onChange={(e) => setMaxText(e.target.value)} /></label>
          <label>অ্যাকাউন্ট অনুসন্ধান<input type="text" placeholder="প্রেরক/প্রাপক নম্বর" value={search} onChange={(e) => setSearch(e.target.value)} /></label>
          <label>দিক (CREDIT/DEBIT)
            <select value={direction} onChange={(e) => setDirection(e.target.value as MfsQuery['direction'])}>
              <option value="ALL">সব</option><option value="CREDIT">CREDIT</option><option value="DEBIT">DEBIT</option>
            </select>
          </label>
          <div className="fraud-checks" role="group" aria-label="অপারেটর">
            <span className="small">অপারেটর</span>
            {PROVIDERS.map((p) => <label key={p}><input type="checkbox" checked={providers.includes(p)} onChange={() => toggle(p)} />{p}</label>)}
          </div>
        </div>
      </div>
      <div className="fraud-section-head">
        <strong data-testid="query-count">ফলাফল: {bengaliCount(results.length)} টি রেকর্ড</strong>
        <button type="button" className="btn" disabled={results.length === 0} onClick={exportCsv}>CSV</button>
      </div>
      <SortTable wrapClass="card fraud-table-wrap" className="fraud-table" testId="query-results" columns={resultColumns}
        rows={results.slice(0, RESULTS_SHOWN)} rowKey={(t) => t.id} />
      {results.length > RESULTS_SHOWN && <p className="small muted">প্রথম ১০০টি দেখানো হচ্ছে (মোট {bengaliCount(results.length)})</p>}
    </div>
  );
}
