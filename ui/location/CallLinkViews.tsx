// "Call/SMS Link Analysis" for one number and "Call Statistics (Talk
// Verification)" over every number.
import { useCallback, useMemo, useState } from 'react';
import { formatDateTime, formatDuration, parseDate } from '../base/dateUtils';
import { downloadCSV, exportPDF, exportRows } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import {
  analyzeCallSmsLinks, bengaliDuration, computeCallStatistics, talkFindings, type CallSmsLink, type LinkAnalysis, type NumberStatistic,
} from './callLinks';
import { useLACContext } from './LACContext';
import type { LacRecord } from './lacRecord';
import {
  fileSafe, fmtTime, guardedExport, LacDialog, Pager, sortByValue, SortTh, toggleSort, useLacGate, usePage, useSlicedRun, useSlicedValue,
  utcDate, type Sort,
} from './lacViewKit';
import { durationSeconds } from './timeSlicer';

type LinkKey = 'linkedNumber' | 'outgoingCalls' | 'incomingCalls' | 'outgoingSMS' | 'incomingSMS' | 'totalInteractions' | 'totalCallDuration' | 'firstInteraction' | 'lastInteraction';
const LINK_COLUMNS: Array<[LinkKey, string]> = [
  ['linkedNumber', 'Linked Number'], ['outgoingCalls', 'Outgoing Calls'], ['incomingCalls', 'Incoming Calls'], ['outgoingSMS', 'Outgoing SMS'],
  ['incomingSMS', 'Incoming SMS'], ['totalInteractions', 'Total Interactions'], ['totalCallDuration', 'Total Call Duration (s)'],
  ['firstInteraction', 'First Interaction'], ['lastInteraction', 'Last Interaction'],
];
const linkValue = (l: CallSmsLink, k: LinkKey) => {
  const v = l[k];
  return v instanceof Date ? v.getTime() : v;
};

type RecKey = 'DATE_TIME' | 'MSISDN' | 'OTHER_PARTY_NUMBER' | 'USAGE_TYPE' | 'CALL_DURATION' | 'LAC' | 'IMEI' | 'fileName';
const lacCell = (r: LacRecord) => `${r.LAC ?? ''}-${r.CELL_ID ?? ''}`;
const recValue = (r: LacRecord, k: RecKey) =>
  k === 'DATE_TIME' ? parseDate(r.DATE_TIME)?.getTime() ?? 0 : k === 'CALL_DURATION' ? durationSeconds(r.CALL_DURATION) : k === 'LAC' ? lacCell(r) : r[k];

function InteractionRecords({ target, link, onClose }: { target: string; link: CallSmsLink; onClose: () => void }) {
  const [sort, setSort] = useState<Sort<RecKey>>({ key: 'DATE_TIME', dir: 'desc' });
  const sorted = useMemo(() => sortByValue(link.records, (r) => recValue(r, sort.key), sort.dir), [link, sort]);
  const pg = usePage(10, sorted.length, sort);
  const title = `Interaction Records: ${target} & ${link.linkedNumber}`;
  const onSort = (k: RecKey) => setSort((s) => toggleSort(s, k, 'desc'));
  const na = (v: unknown) => (v === undefined || v === null || v === '' ? 'N/A' : String(v));
  const cols: Array<[RecKey, string, (r: LacRecord) => string]> = [
    ['DATE_TIME', 'Timestamp', (r) => (r.DATE_TIME ? formatDateTime(r.DATE_TIME) : 'N/A')], ['MSISDN', 'Target MSISDN', (r) => na(r.MSISDN)],
    ['OTHER_PARTY_NUMBER', 'Other Party', (r) => na(r.OTHER_PARTY_NUMBER)], ['USAGE_TYPE', 'Usage Type', (r) => na(r.USAGE_TYPE)],
    ['CALL_DURATION', 'Duration (s)', (r) => na(r.CALL_DURATION)], ['LAC', 'LAC-Cell ID', (r) => `${na(r.LAC)}-${na(r.CELL_ID)}`],
    ['IMEI', 'IMEI', (r) => na(r.IMEI)], ['fileName', 'Source File', (r) => na(r.fileName)],
  ];
  const exportRecords = () => downloadCSV(`interaction_records_${fileSafe(title).toLowerCase()}.csv`, exportRows(sorted, (r) => cols.map(([, , f]) => f(r))), cols.map(([, h]) => h));
  return (
    <LacDialog title={title} onClose={onClose}>
      <div><button type="button" className="btn btn-small btn-primary" onClick={exportRecords}>Export Records</button></div>
      <div className="lacv-table-wrap">
        <table className="lacv-table">
          <thead><tr>{cols.map(([k, h]) => <SortTh key={k} label={h} k={k} sort={sort} onSort={onSort} />)}</tr></thead>
          <tbody>{sorted.slice(pg.from, pg.to).map((r) => <tr key={r.id}>{cols.map(([k, , f]) => <td key={k}>{f(r)}</td>)}</tr>)}</tbody>
        </table>
      </div>
      <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} />
    </LacDialog>
  );
}

export function CallSmsLinkView(_props: ViewProps) {
  const gate = useLacGate();
  const { allLACRecords, isLoading } = useLACContext();
  const [mode, setMode] = useState<'data' | 'custom'>('data');
  const [picked, setPicked] = useState('');
  const [typed, setTyped] = useState('');
  const [result, setResult] = useState<LinkAnalysis | null>(null);
  const [message, setMessage] = useState('');
  const [sort, setSort] = useState<Sort<LinkKey>>({ key: 'totalInteractions', dir: 'desc' });
  const [open, setOpen] = useState<CallSmsLink | null>(null);
  const { run, running } = useSlicedRun<LinkAnalysis | null>();
  const numbers = useMemo(() => {
    const seen = new Set<string>();
    for (const r of allLACRecords) if (r.MSISDN && r.MSISDN.trim()) seen.add(r.MSISDN);
    return [...seen].sort();
  }, [allLACRecords]);
  const target = mode === 'data' ? picked : typed.trim();
  const sorted = useMemo(() => (result ? sortByValue(result.links, (l) => linkValue(l, sort.key), sort.dir) : []), [result, sort]);
  const pg = usePage(10, sorted.length, sorted);

  const analyze = useCallback(async () => {
    setResult(null);
    setMessage('');
    if (!target) {
      setMessage('MSISDN is required.');
      return;
    }
    const r = await run((slicer) => analyzeCallSmsLinks(allLACRecords, target, slicer));
    if (!r) return;
    if ('error' in r) {
      console.error('Link analysis failed:', r.error);
      setMessage('An error occurred during analysis.');
    } else if (!r.value) setMessage(`No records found involving MSISDN: ${target}`);
    else setResult(r.value);
  }, [allLACRecords, run, target]);

  if (gate) return gate;
  const onSort = (k: LinkKey) => setSort((s) => toggleSort(s, k, 'desc'));
  const s = result?.summary;
  const exportLinks = () => downloadCSV(`call_sms_link_analysis_${fileSafe(result?.summary.msisdn ?? '')}.csv`,
    sorted.map((l) => LINK_COLUMNS.map(([k]) => (l[k] instanceof Date ? fmtTime(l[k] as Date) : l[k] ?? 'N/A'))), LINK_COLUMNS.map(([, h]) => h));

  return (
    <div className="lacv-view" data-testid="lac-call-link-view">
      <h2> Call/SMS Link Analysis</h2>
      <p className="muted">Analyze call and SMS connections for a specific MSISDN.</p>
      <div className="card">
        <div className="lacv-place-modes">
          <label><input type="radio" checked={mode === 'data'} onChange={() => { setMode('data'); setTyped(''); }} /> Select from Data</label>
          <label><input type="radio" checked={mode === 'custom'} onChange={() => { setMode('custom'); setPicked(''); }} /> Enter Custom</label>
        </div>
        <div className="lacv-fields" style={{ marginTop: '0.5rem' }}>
          {mode === 'data' ? (
            numbers.length === 0 ? <span className="muted">No MSISDNs found in the loaded data.</span> : (
              <label>MSISDN
                <select value={picked} onChange={(e) => setPicked(e.target.value)} data-testid="link-msisdn">
                  <option value="">-- Select MSISDN --</option>
                  {numbers.map((n) => <option key={n} value={n}>{n}</option>)}
                </select>
              </label>
            )
          ) : (
            <label>Enter MSISDN:<input value={typed} placeholder="Enter MSISDN" onChange={(e) => setTyped(e.target.value)} data-testid="link-custom" /></label>
          )}
          <button type="button" className="btn btn-primary" disabled={running || isLoading || !target} onClick={() => void analyze()}>Analyze Links</button>
        </div>
      </div>
      {message && <p className="lacv-warning" role="status">{message}</p>}
      {running && <LoadingSpinner message="Analyzing links..." />}
      {s && (
        <>
          <section className="card">
            <h3>Summary for MSISDN: {s.msisdn}</h3>
            <div className="lacv-cards" data-testid="link-summary">
              {([['Total Outgoing Calls:', s.totalOutgoingCalls], ['Total Incoming Calls:', s.totalIncomingCalls], ['Total Outgoing SMS:', s.totalOutgoingSMS],
                ['Total Incoming SMS:', s.totalIncomingSMS], ['Unique Contacts:', s.totalUniqueContacts], ['First Seen:', fmtTime(s.firstSeen)], ['Last Seen:', fmtTime(s.lastSeen)]] as const)
                .map(([label, value]) => (
                  <div key={label} className="card lacv-stat"><div className="lacv-stat-label">{label}</div><div className="lacv-stat-value">{value}</div></div>
                ))}
            </div>
          </section>
          {sorted.length === 0 ? (
            <p className="lacv-warning">No linked numbers found for MSISDN: {s.msisdn}.</p>
          ) : (
            <section className="card">
              <div className="lacv-section-head">
                <h3>Linked Numbers ({sorted.length})</h3>
                <button type="button" className="btn btn-small" onClick={exportLinks}>Export Links</button>
              </div>
              <div className="lacv-table-wrap">
                <table className="lacv-table" data-testid="link-table">
                  <thead><tr>{LINK_COLUMNS.map(([k, h]) => <SortTh key={k} label={h} k={k} sort={sort} onSort={onSort} />)}<th>Actions</th></tr></thead>
                  <tbody>
                    {sorted.slice(pg.from, pg.to).map((l) => (
                      <tr key={l.linkedNumber}>
                        <td>{l.linkedNumber}</td><td>{l.outgoingCalls}</td><td>{l.incomingCalls}</td><td>{l.outgoingSMS}</td><td>{l.incomingSMS}</td>
                        <td>{l.totalInteractions}</td><td>{formatDuration(l.totalCallDuration)}</td><td>{fmtTime(l.firstInteraction)}</td><td>{fmtTime(l.lastInteraction)}</td>
                        <td><button type="button" className="btn btn-small" onClick={() => setOpen(l)}>Details</button></td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} />
            </section>
          )}
        </>
      )}
      {open && s && <InteractionRecords target={s.msisdn} link={open} onClose={() => setOpen(null)} />}
    </div>
  );
}

// ---------- talk statistics ----------

const STATS_PAGE = 50;
type StatKey = 'msisdn' | 'callCount' | 'totalDurationSec';
type DetailKey = 'DATE_TIME' | 'OTHER_PARTY_NUMBER' | 'USAGE_TYPE' | 'CALL_DURATION' | 'LAC';

/** An other-party value that names a number the dialog can follow. */
export const isFollowableNumber = (v: string | undefined) => {
  const t = (v ?? '').trim();
  return t.length >= 10 && /^[\d+]+$/.test(t.replace(/\s/g, ''));
};

function NumberDetails({ msisdn, records, onNumber, onClose }: { msisdn: string; records: readonly LacRecord[]; onNumber: (n: string) => void; onClose: () => void }) {
  const [sort, setSort] = useState<Sort<DetailKey>>({ key: 'DATE_TIME', dir: 'desc' });
  const own = useMemo(() => records.filter((r) => (r.MSISDN ?? '').trim() === msisdn), [records, msisdn]);
  const sorted = useMemo(() => sortByValue(own, (r) => {
    if (sort.key === 'CALL_DURATION') return durationSeconds(r.CALL_DURATION);
    if (sort.key === 'LAC') return r.LAC && r.CELL_ID ? `${r.LAC}-${r.CELL_ID}` : '—';
    return r[sort.key] ?? '';
  }, sort.dir), [own, sort]);
  const pg = usePage(STATS_PAGE, sorted.length, `${msisdn}|${sort.key}|${sort.dir}`);
  const onSort = (k: DetailKey) => setSort((s) => toggleSort(s, k, 'desc'));
  const dash = (v: unknown) => (v === undefined || v === null || v === '' ? '—' : String(v));
  return (
    <LacDialog title={`বিস্তারিত: ${msisdn}`} onClose={onClose}>
      <div className="lacv-table-wrap">
        <table className="lacv-table" data-testid="stats-detail">
          <thead>
            <tr>
              <SortTh label="তারিখ/সময়" k="DATE_TIME" sort={sort} onSort={onSort} />
              <SortTh label="অন্য পক্ষ" k="OTHER_PARTY_NUMBER" sort={sort} onSort={onSort} />
              <SortTh label="টাইপ" k="USAGE_TYPE" sort={sort} onSort={onSort} />
              <SortTh label="সময় (সেকেন্ড)" k="CALL_DURATION" sort={sort} onSort={onSort} />
              <SortTh label="LAC-Cell" k="LAC" sort={sort} onSort={onSort} />
            </tr>
          </thead>
          <tbody>
            {sorted.slice(pg.from, pg.to).map((r) => (
              <tr key={r.id}>
                <td>{r.DATE_TIME && parseDate(r.DATE_TIME) ? formatDateTime(r.DATE_TIME) : dash(r.DATE_TIME)}</td>
                <td>{isFollowableNumber(r.OTHER_PARTY_NUMBER)
                  ? <button type="button" className="lacv-link" onClick={() => onNumber((r.OTHER_PARTY_NUMBER as string).trim())}>{r.OTHER_PARTY_NUMBER}</button>
                  : dash(r.OTHER_PARTY_NUMBER)}</td>
                <td>{dash(r.USAGE_TYPE)}</td>
                <td>{dash(r.CALL_DURATION)}</td>
                <td>{r.LAC && r.CELL_ID ? `${r.LAC}-${r.CELL_ID}` : '—'}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} />
      <p className="small muted">মোট {own.length} রেকর্ড • অন্য পক্ষের নম্বরে ক্লিক করলে সেই নম্বরের বিস্তারিত দেখা যাবে</p>
    </LacDialog>
  );
}

export function CallStatisticsView(_props: ViewProps) {
  const { uploadedLACFiles, globallyFilteredLACRecords, isLoading } = useLACContext();
  const gate = useLacGate();
  const [sort, setSort] = useState<Sort<StatKey>>({ key: 'callCount', dir: 'desc' });
  const [detail, setDetail] = useState<string | null>(null);
  const result = useSlicedValue((slicer) => computeCallStatistics(globallyFilteredLACRecords, slicer), [globallyFilteredLACRecords]);
  const stats = result.value ?? [];
  const findings = useMemo(() => talkFindings(stats), [stats]);
  const sorted = useMemo(() => sortByValue(stats, (s) => s[sort.key], sort.dir), [stats, sort]);
  const pg = usePage(STATS_PAGE, sorted.length, sorted);
  if (gate && uploadedLACFiles.length === 0 && !isLoading) {
    return (
      <div className="lacv-view"><div className="card lacv-empty"><p>LAC ডেটা লোড হয়নি।</p><p className="small muted">সাইডবার থেকে LAC ফাইল আপলোড করুন।</p></div></div>
    );
  }
  if (gate) return gate;
  if (globallyFilteredLACRecords.length === 0) {
    return (
      <div className="lacv-view"><div className="card lacv-empty"><p>LAC ডেটা লোড হয়নি।</p><p className="small muted">সাইডবার থেকে LAC ফাইল আপলোড করুন।</p></div></div>
    );
  }
  const onSort = (k: StatKey) => setSort((s) => toggleSort(s, k, 'desc'));
  const none = 'ডেটা নেই';
  const cards: Array<[string, NumberStatistic | undefined, (s: NumberStatistic) => string, string]> = [
    ['সব থেকে বেশি বার কথা বলেছে', findings.mostCalls, (s) => `${s.callCount} বার কল`, none],
    ['সব থেকে কমবার কথা বলেছে', findings.leastCalls, (s) => `${s.callCount} বার কল`, none],
    ['সব থেকে বেশি সেকেন্ড কথা বলেছে', findings.mostDuration, (s) => bengaliDuration(s.totalDurationSec), 'ডেটা নেই (Duration কলাম প্রয়োজন)'],
    ['সব থেকে কম সেকেন্ড কথা বলেছে', findings.leastDuration, (s) => bengaliDuration(s.totalDurationSec), none],
  ];
  const empty = 'এক্সপোর্টের জন্য কোন ডেটা নেই।';
  const exportCsv = () => guardedExport(stats.length, empty, () =>
    downloadCSV(`lac_call_statistics_${utcDate()}.csv`, stats.map((s) => [s.msisdn, s.callCount, s.totalDurationSec]), ['MSISDN', 'কল সংখ্যা', 'মোট সময় (সেকেন্ড)']));
  const exportPdf = () => guardedExport(stats.length, empty, () => {
    const line = (i: number) => {
      const s = [findings.mostCalls, findings.leastCalls, findings.mostDuration, findings.leastDuration][i];
      if (!s) return none;
      return i < 2 ? `${s.msisdn} - ${s.callCount} বার` : `${s.msisdn} - ${bengaliDuration(s.totalDurationSec)}`;
    };
    return exportPDF(`lac_call_statistics_${utcDate()}.pdf`, cards.map(([title], i) => [title, line(i)]), ['', ''], 'LAC Call Statistics');
  });

  return (
    <div className="lacv-view" data-testid="lac-call-stats-view">
      <h2> Call Statistics (Talk Verification)</h2>
      <p className="muted">কোন নম্বর সব থেকে বেশি/কম বার কথা বলেছে এবং সব থেকে বেশি/কম সেকেন্ড কথা বলেছে তা যাচাই করুন।</p>
      <div className="lacv-actions" style={{ marginTop: 0 }}>
        <button type="button" className="btn btn-small" onClick={exportCsv}>CSV</button>
        <button type="button" className="btn btn-small" onClick={exportPdf}>PDF</button>
      </div>
      {result.running && !result.value ? <LoadingSpinner message="Analyzing records..." /> : (
        <>
          <div className="lacv-cards" data-testid="stats-cards">
            {cards.map(([title, s, sub, missing]) => (
              <div key={title} className="card lacv-stat">
                <div className="lacv-stat-label">{title}</div>
                {s ? (
                  <>
                    <div className="lacv-stat-value"><button type="button" className="lacv-link" onClick={() => setDetail(s.msisdn)}>{s.msisdn}</button></div>
                    <div className="lacv-stat-sub">{sub(s)}</div>
                  </>
                ) : <div className="lacv-stat-sub">{missing}</div>}
              </div>
            ))}
          </div>
          <section className="card">
            <h3>সমস্ত নম্বরের সারাংশ ({stats.length} নম্বর)</h3>
            <div className="lacv-table-wrap">
              <table className="lacv-table" data-testid="stats-table">
                <thead>
                  <tr>
                    <SortTh label="নম্বর (MSISDN)" k="msisdn" sort={sort} onSort={onSort} />
                    <SortTh label="কল সংখ্যা" k="callCount" sort={sort} onSort={onSort} />
                    <SortTh label="মোট সময়" k="totalDurationSec" sort={sort} onSort={onSort} />
                  </tr>
                </thead>
                <tbody>
                  {sorted.slice(pg.from, pg.to).map((s) => (
                    <tr key={s.msisdn}>
                      <td><button type="button" className="lacv-link" onClick={() => setDetail(s.msisdn)}>{s.msisdn}</button></td>
                      <td>{s.callCount}</td>
                      <td>{bengaliDuration(s.totalDurationSec)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} total={stats.length} unit="নম্বর" />
          </section>
        </>
      )}
      {detail && <NumberDetails msisdn={detail} records={globallyFilteredLACRecords} onNumber={setDetail} onClose={() => setDetail(null)} />}
    </div>
  );
}
