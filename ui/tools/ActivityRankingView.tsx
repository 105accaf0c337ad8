// "Activity Ranking": four sortable tables of numbers by call and SMS
// activity, a summary with its distribution, and the detail of one number.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Bar, BarChart, Cell, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { AlertPanel } from '../base/AlertPanel';
import { formatDateTime, formatDuration } from '../base/dateUtils';
import { downloadCSV } from '../base/exportUtils';
import { FrameModal } from '../base/FrameModal';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { Pager } from '../base/viewKit';
import { exportFileLabel, fileRowsOf, useCDRContext, useCdrGraphView, type CdrRecord } from '../cdr';
import { CdrScopeSelect } from './CdrScopeSelect';
import {
  computeActivityStatsSliced, numberActivityDetail, rankingTables, rankingTitle, sortRanking, type NumberActivityStats, type RankingKey,
  rankingTotals, rankingTotalsSteps, recordSpelling, type RankingTotals,
} from './activityRanking';
import { activityStatsOnWorker } from './columnScanClient';
import { StatTiles, ToolsSection, ToolsTable, usePaged, type ToolsColumn } from './toolsKit';
import './tools.css';
import { LARGE_RECORD_LIST } from '../base/workSize';
import { messageTurn, runSliced } from '../base/slicedWork';


const when = (d: Date | null) => (d ? formatDateTime(d) : 'N/A');
const avgPerCall = (s: NumberActivityStats) => (s.totalCalls ? String(Math.round(s.totalCallDuration / s.totalCalls)) : '0');

interface Column {
  header: string;
  key: RankingKey;
  cell: (s: NumberActivityStats) => string | number;
}
const CALL_COLUMNS: Column[] = [
  { header: 'Phone Number', key: 'number', cell: (s) => s.number },
  { header: 'Outgoing Calls', key: 'outgoingCalls', cell: (s) => s.outgoingCalls },
  { header: 'Incoming Calls', key: 'incomingCalls', cell: (s) => s.incomingCalls },
  { header: 'Total Calls', key: 'totalCalls', cell: (s) => s.totalCalls },
  { header: 'Total Call Duration', key: 'totalCallDuration', cell: (s) => formatDuration(s.totalCallDuration) },
  { header: 'Avg Duration/Call', key: 'totalCallDuration', cell: avgPerCall },
  { header: 'Unique Call Contacts', key: 'uniqueCallContacts', cell: (s) => s.uniqueCallContacts },
  { header: 'First Seen', key: 'firstSeen', cell: (s) => when(s.firstSeen) },
  { header: 'Last Seen', key: 'lastSeen', cell: (s) => when(s.lastSeen) },
];
const SMS_COLUMNS: Column[] = [
  { header: 'Phone Number', key: 'number', cell: (s) => s.number },
  { header: 'Outgoing SMS', key: 'outgoingSMS', cell: (s) => s.outgoingSMS },
  { header: 'Incoming SMS', key: 'incomingSMS', cell: (s) => s.incomingSMS },
  { header: 'Total SMS', key: 'totalSMS', cell: (s) => s.totalSMS },
  { header: 'Unique SMS Contacts', key: 'uniqueSmsContacts', cell: (s) => s.uniqueSmsContacts },
  { header: 'First Seen', key: 'firstSeen', cell: (s) => when(s.firstSeen) },
  { header: 'Last Seen', key: 'lastSeen', cell: (s) => when(s.lastSeen) },
];
const MEDALS = ['🥇', '🥈', '🥉'];
const rankText = (rank: number) => (rank <= 3 ? `${MEDALS[rank - 1]} ${rank}` : rank);
const PAGE = 10;

function RankingTable({ title, rows, columns, defaultKey, defaultDir, empty, fileName, onRow, testId }: {
  title: string; rows: NumberActivityStats[]; columns: Column[]; defaultKey: RankingKey; defaultDir: 'asc' | 'desc'; empty: string;
  fileName: string; onRow: (s: NumberActivityStats) => void; testId: string;
}) {
  const [sort, setSort] = useState<{ key: RankingKey; dir: 'asc' | 'desc' }>({ key: defaultKey, dir: defaultDir });
  const sorted = useMemo(() => sortRanking(rows, sort.key, sort.dir), [rows, sort]);
  const { current, pages, setPage, from, slice } = usePaged(sorted, PAGE);
  const click = (key: RankingKey) => {
    setSort((s) => (s.key === key && s.dir === 'desc' ? { key, dir: 'asc' } : { key, dir: 'desc' }));
    setPage(1);
  };
  const exportCsv = () => downloadCSV(fileName, sorted.map((s, i) => [i + 1, ...columns.map((c) => c.cell(s))]), ['Rank', ...columns.map((c) => c.header)]);
  return (
    <ToolsSection title={title} testId={testId} actions={rows.length > 0 && <button type="button" className="btn btn-small" onClick={exportCsv}>Export CSV</button>}>
      {rows.length === 0 ? <p className="muted">{empty}</p> : (
        <>
          <ToolsTable rows={slice} rowKey={(s) => s.number} sort={sort} onSort={click} columns={[
            { label: 'Rank', cell: (_s, i) => rankText(from + i + 1) },
            ...columns.map((c): ToolsColumn<NumberActivityStats, RankingKey> => ({ id: c.header, label: c.header, sortKey: c.key, cell: c.cell })),
          ]} rowProps={(s) => ({ className: 'tools-clickable', title: `Click to see details for ${s.number}`, onClick: () => onRow(s) })} />
          <Pager className="tools-pager" page={current} pages={pages} onPage={setPage} label={<span>Showing page {current} of {pages} ({sorted.length} total entries)</span>} />
        </>
      )}
    </ToolsSection>
  );
}

function MiniBarChart({ data, color }: { data: Array<{ name: string; count: number }>; color: string }) {
  const many = data.length > 12;
  const step = many ? Math.floor(data.length / 6) : 1;
  return (
    <div style={{ height: '7rem' }}>
      <ResponsiveContainer width="100%" height="100%">
        <BarChart data={data}>
          <XAxis dataKey="name" interval={step - 1} tick={{ fontSize: 10 }} />
          <YAxis allowDecimals={false} width={28} tick={{ fontSize: 10 }} />
          <Tooltip />
          <Bar dataKey="count" fill={color} barSize={many ? 6 : 10} isAnimationActive={false} />
        </BarChart>
      </ResponsiveContainer>
    </div>
  );
}

const contacts = (list: Array<{ number: string; count: number }>) => (list.length ? list.map((c) => `${c.number} (${c.count})`).join(', ') : 'None');

type Contacts = Array<{ number: string; count: number }>;

/** One side of a number's detail (calls or SMS): its counts, its hours and its top contacts each way. */
function ActivityColumn({ kind, lines, hourly, color, top }: {
  kind: 'Call' | 'SMS';
  lines: ReactNode[];
  hourly: Array<{ name: string; count: number }>;
  color: string;
  top: [Contacts, Contacts];
}) {
  return (
    <div>
      <h4>{kind} Activity</h4>
      {lines}
      <h5>Hourly {kind} Pattern</h5>
      <MiniBarChart data={hourly} color={color} />
      <p><strong>Top Outgoing {kind} Contacts:</strong> {contacts(top[0])}</p>
      <p><strong>Top Incoming {kind} Contacts:</strong> {contacts(top[1])}</p>
    </div>
  );
}

function DetailDialog({ stats, onClose, onGraph, onProfile }: { stats: NumberActivityStats; onClose: () => void; onGraph: () => void; onProfile: () => void }) {
  const { globallyFilteredRecords, activeFileTabId } = useCDRContext();
  const records = useMemo(
    () => (activeFileTabId ? fileRowsOf(globallyFilteredRecords, activeFileTabId).rows : globallyFilteredRecords),
    [globallyFilteredRecords, activeFileTabId],
  );
  const d = useMemo(() => numberActivityDetail(records, stats), [records, stats]);
  const s = d.baseStats;
  return (
    <FrameModal title={`Detailed Activity: ${s.number}`} onClose={onClose} wide footer={(
      <>
        <button type="button" className="btn" onClick={() => window.print()}>Print Details</button>
        <button type="button" className="btn" onClick={onGraph}>View in Graph</button>
        <button type="button" className="btn btn-primary" onClick={onProfile}>View Behavioral Profile</button>
      </>
    )}>
      <div className="tools-dialog" data-testid="ranking-detail">
        <StatTiles items={[['Total Calls', s.totalCalls], ['Total SMS', s.totalSMS], ['Total Call Time', formatDuration(s.totalCallDuration)],
          ['Total Unique Contacts', s.uniqueCallContacts + s.uniqueSmsContacts]]} />
        <p><strong>First Seen:</strong> {when(s.firstSeen)} &nbsp; <strong>Last Seen:</strong> {when(s.lastSeen)}</p>
        <div className="tools-two">
          <ActivityColumn kind="Call" hourly={d.hourlyCallActivity} color="#10b981" top={[d.topOutgoingCallContacts, d.topIncomingCallContacts]}
            lines={[
              <p key="o" data-testid="detail-outgoing">Outgoing Calls: {s.outgoingCalls} ({formatDuration(d.totalOutgoingCallDuration)}, Avg: {formatDuration(d.avgOutgoingCallDuration)})</p>,
              <p key="i" data-testid="detail-incoming">Incoming Calls: {s.incomingCalls} ({formatDuration(d.totalIncomingCallDuration)}, Avg: {formatDuration(d.avgIncomingCallDuration)})</p>,
              <p key="u">Unique Call Contacts: {s.uniqueCallContacts}</p>,
            ]} />
          <ActivityColumn kind="SMS" hourly={d.hourlySmsActivity} color="#f59e0b" top={[d.topOutgoingSmsContacts, d.topIncomingSmsContacts]}
            lines={[
              <p key="o">Outgoing SMS: {s.outgoingSMS}</p>, <p key="i">Incoming SMS: {s.incomingSMS}</p>, <p key="u">Unique SMS Contacts: {s.uniqueSmsContacts}</p>,
            ]} />
        </div>
      </div>
    </FrameModal>
  );
}

/** A total still being counted. */
const COUNTING = 'Counting…';

const PIE = [['Call Only', '#10b981'], ['SMS Only', '#f59e0b'], ['Both', '#3b82f6'], ['Inactive', '#6b7280']] as const;

export function ActivityRankingView({ setActiveView }: ViewProps) {
  const { globallyFilteredRecords, isLoading, error, uploadedFiles, filesToAnalyze, activeFileTabId } = useCDRContext();
  const { setTargetNodeForGraphView, setTargetNumberForBehavioralProfile } = useCdrGraphView();
  const [searchText, setSearchText] = useState('');
  const [search, setSearch] = useState('');
  const [open, setOpen] = useState<NumberActivityStats | null>(null);
  // One tab's records, with their positions in the store's list (their columns are picked from the list's).
  const { records, positions } = useMemo(() => {
    if (!activeFileTabId) return { records: globallyFilteredRecords, positions: null };
    const { at, rows } = fileRowsOf(globallyFilteredRecords, activeFileTabId);
    return { records: rows, positions: at };
  }, [globallyFilteredRecords, activeFileTabId]);
  // One pass per change of the records, on the tools' worker for a large list
  // (in slices here where no worker starts); a newer pass ends an older one.
  const [computed, setComputed] = useState<{ from: readonly unknown[]; stats: NumberActivityStats[] } | null>(null);
  const [progress, setProgress] = useState(0);
  useEffect(() => {
    let stale = false;
    const abort = new AbortController();
    setProgress(0);
    const here = () => computeActivityStatsSliced(records, () => stale);
    const offThread = typeof Worker !== 'undefined' && records.length > LARGE_RECORD_LIST;
    const run = offThread
      ? activityStatsOnWorker(records, positions ? { list: globallyFilteredRecords, positions } : undefined, {
        signal: abort.signal,
        onProgress: (p) => !stale && setProgress(p),
      }).catch((e: unknown) => {
        if (abort.signal.aborted) return null;
        console.warn('Activity ranking on the worker failed; ranking here:', e);
        return here();
      })
      : here();
    void run.then((s) => {
      if (!stale && s) setComputed({ from: records, stats: s });
    });
    return () => {
      stale = true;
      abort.abort();
    };
  }, [records, positions, globallyFilteredRecords]);
  const stats = useMemo(() => (computed && computed.from === records ? computed.stats : []), [computed, records]);
  const computing = !computed || computed.from !== records;
  const shown = useMemo(() => (search ? stats.filter((s) => s.number.toLowerCase().includes(search.toLowerCase())) : stats), [stats, search]);
  const tables = useMemo(() => rankingTables(shown), [shown]);
  // The totals read every record: at once for a small list; for a large one in slices once the
  // ranking is made (a pass at once over a million records held the window for seconds).
  const large = records.length > LARGE_RECORD_LIST;
  const totalsAtOnce = useMemo(() => (large ? null : rankingTotals(records, search ? shown : null)), [large, records, search, shown]);
  const [sliced, setSliced] = useState<{ records: readonly CdrRecord[]; shown: readonly NumberActivityStats[]; totals: RankingTotals } | null>(null);
  useEffect(() => {
    if (!large || computing) return;
    const abort = new AbortController();
    runSliced(rankingTotalsSteps(records, search ? shown : null), { budgetMs: 12, turn: messageTurn, signal: abort.signal }).then(
      (totals) => !abort.signal.aborted && setSliced({ records, shown, totals }),
      (e: unknown) => !abort.signal.aborted && console.error('The ranking totals could not be counted:', e),
    );
    return () => abort.abort();
  }, [large, computing, records, search, shown]);
  // A run for other records or another search is never shown.
  const totals = totalsAtOnce ?? (sliced && sliced.records === records && sliced.shown === shown ? sliced.totals : null);

  if (isLoading || (computing && uploadedFiles.length > 0 && filesToAnalyze.length > 0)) {
    return <LoadingSpinner message={`Calculating activity rankings...${progress > 0 ? ` ${Math.floor(progress * 100)}%` : ''}`} />;
  }
  if (error) return <AlertPanel type="error" title="Error" message={error} />;
  if (uploadedFiles.length === 0) {
    return <AlertPanel type="upload" title="No Files Uploaded" message="Please upload CDR files." suggestions={['Upload CDR files from the File Management sidebar']} />;
  }
  if (filesToAnalyze.length === 0) {
    return <AlertPanel type="filter" title="No Files Selected" message="Please select files in 'Filter Controls' to see activity rankings." suggestions={['Go to Filter Controls', 'Select files to analyze']} />;
  }
  if (stats.length === 0) {
    return <AlertPanel type="info" title="No Activity Data" message="No activity data found for the selected files and global filters."
      suggestions={['Try selecting different files', 'Adjust filter criteria', 'Check if files contain activity data']} />;
  }

  const label = exportFileLabel(uploadedFiles, activeFileTabId, filesToAnalyze);
  const name = (kind: string) => `${kind}_activity_${label}_${search ? `filtered_${search}` : ''}.csv`;
  const q = search;
  const withContacts = shown.filter((s) => s.uniqueCallContacts + s.uniqueSmsContacts > 0).length;
  const dist = [
    shown.filter((s) => s.totalCalls > 0 && s.totalSMS === 0).length, shown.filter((s) => s.totalSMS > 0 && s.totalCalls === 0).length,
    shown.filter((s) => s.totalCalls > 0 && s.totalSMS > 0).length, shown.filter((s) => s.totalCalls === 0 && s.totalSMS === 0).length,
  ];
  const pie = PIE.map(([n, color], i) => ({ name: n, value: dist[i], color })).filter((x) => x.value > 0);
  const total = shown.length;
  const pick = (s: NumberActivityStats) => setOpen(s);

  return (
    <div className="tools-view" data-testid="activity-ranking-view">
      <h2>{rankingTitle(uploadedFiles, activeFileTabId, filesToAnalyze)}</h2>
      <CdrScopeSelect what="The ranking" />
      <p className="muted">Comprehensive ranking and analysis of numbers by call and SMS activity. Click on any row for detailed insights.</p>
      <div className="tools-actions">
        <input value={searchText} placeholder="Search number..." onChange={(e) => setSearchText(e.target.value)}
          onKeyDown={(e) => e.key === 'Enter' && setSearch(searchText.trim())} data-testid="ranking-search" />
        <button type="button" className="btn btn-small btn-primary" onClick={() => setSearch(searchText.trim())}>Filter</button>
        {(searchText || search) && <button type="button" className="btn btn-small" onClick={() => { setSearchText(''); setSearch(''); }}>Clear</button>}
      </div>
      {search && shown.length === 0 && <p className="tools-warning">No numbers found containing "{search}". Try a different search term or clear the filter.</p>}
      <p className="small muted">
        Every figure counts each call and SMS once: a call between two listed numbers is one call, not one for each, and a call held in both
        parties' files (or a row delivered twice) is one call; a number is one number however the files spell it.
      </p>
      <StatTiles items={[['Total Numbers', total], ['Total Calls', totals ? totals.calls : COUNTING], ['Total SMS', totals ? totals.sms : COUNTING],
        ['Total Duration', totals ? formatDuration(totals.callSeconds) : COUNTING],
        ['Unique Contacts', withContacts], ['Avg Calls/Number', !totals ? COUNTING : total ? (totals.calls / total).toFixed(1) : '0']]} />
      {pie.length > 0 && (
        <ToolsSection title="Activity Distribution">
          <div style={{ height: 220 }}>
            <ResponsiveContainer width="100%" height="100%">
              <PieChart>
                <Pie data={pie} dataKey="value" nameKey="name" outerRadius={80} isAnimationActive={false}
                  label={(e: { name?: string; value?: number }) => `${e.name}: ${(((e.value ?? 0) / total) * 100).toFixed(1)}%`}>
                  {pie.map((p) => <Cell key={p.name} fill={p.color} />)}
                </Pie>
                <Tooltip />
              </PieChart>
            </ResponsiveContainer>
          </div>
        </ToolsSection>
      )}
      <RankingTable title="Most Call Activity" rows={tables.mostCalls} columns={CALL_COLUMNS} defaultKey="totalCalls" defaultDir="desc" testId="rank-most-calls"
        empty={q ? `No call activity for numbers containing "${q}".` : 'No call activity data to rank.'} fileName={name('most_call')} onRow={pick} />
      <RankingTable title="Least Call Activity (Min. 1 Call)" rows={tables.leastCalls} columns={CALL_COLUMNS} defaultKey="totalCalls" defaultDir="asc" testId="rank-least-calls"
        empty={q ? `No call activity (min 1 call) for numbers containing "${q}".` : 'No call activity data to rank (min. 1 call required).'} fileName={name('least_call')} onRow={pick} />
      <RankingTable title="Most SMS Activity" rows={tables.mostSms} columns={SMS_COLUMNS} defaultKey="totalSMS" defaultDir="desc" testId="rank-most-sms"
        empty={q ? `No SMS activity for numbers containing "${q}".` : 'No SMS activity data to rank.'} fileName={name('most_sms')} onRow={pick} />
      <RankingTable title="Least SMS Activity (Min. 1 SMS)" rows={tables.leastSms} columns={SMS_COLUMNS} defaultKey="totalSMS" defaultDir="asc" testId="rank-least-sms"
        empty={q ? `No SMS activity (min 1 SMS) for numbers containing "${q}".` : 'No SMS activity data to rank (min. 1 SMS required).'} fileName={name('least_sms')} onRow={pick} />
      {open && (
        <DetailDialog stats={open} onClose={() => setOpen(null)}
          onGraph={() => { setTargetNodeForGraphView(recordSpelling(records, open.number)); setActiveView('graph'); setOpen(null); }}
          onProfile={() => { setTargetNumberForBehavioralProfile(recordSpelling(records, open.number)); setActiveView('behavioralMatching'); setOpen(null); }} />
      )}
    </div>
  );
}
