// "Call Statistics (Talk Verification)": who talked most and least, by
// calls and by seconds, over every number.
import { useMemo, useState } from 'react';
import { formatDateTime, parseDate } from '../base/dateUtils';
import { downloadCSV, exportPDF } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { bengaliDuration, computeCallStatistics, recordsOfNumber, talkFindings, type NumberStatistic } from './callLinks';
import { useLACContext } from './LACContext';
import type { LacRecord } from './lacRecord';
import {
  guardedExport, LacDialog, LacNotice, LacSection, LacTable, sortByValue, toggleSort, useLacGate, usePage, useSlicedValue, utcDate, type Sort,
} from './lacViewKit';
import { durationSeconds } from './timeSlicer';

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
  const own = useMemo(() => recordsOfNumber(records, msisdn), [records, msisdn]);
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
      <LacTable testId="stats-detail" rows={sorted} page={pg} rowKey={(r) => r.id} sort={sort} onSort={onSort} columns={[
        { label: 'তারিখ/সময়', sortKey: 'DATE_TIME', cell: (r) => (r.DATE_TIME && parseDate(r.DATE_TIME) ? formatDateTime(r.DATE_TIME) : dash(r.DATE_TIME)) },
        {
          label: 'অন্য পক্ষ', sortKey: 'OTHER_PARTY_NUMBER', cell: (r) => (isFollowableNumber(r.OTHER_PARTY_NUMBER)
            ? <button type="button" className="lacv-link" onClick={() => onNumber((r.OTHER_PARTY_NUMBER as string).trim())}>{r.OTHER_PARTY_NUMBER}</button>
            : dash(r.OTHER_PARTY_NUMBER)),
        },
        { label: 'টাইপ', sortKey: 'USAGE_TYPE', cell: (r) => dash(r.USAGE_TYPE) },
        { label: 'সময় (সেকেন্ড)', sortKey: 'CALL_DURATION', cell: (r) => dash(r.CALL_DURATION) },
        { label: 'LAC-Cell', sortKey: 'LAC', cell: (r) => (r.LAC && r.CELL_ID ? `${r.LAC}-${r.CELL_ID}` : '—') },
      ]} />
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
  // No files, or none left by the filters: the same notice either way.
  if ((gate && uploadedLACFiles.length === 0 && !isLoading) || (!gate && globallyFilteredLACRecords.length === 0)) {
    return <div className="lacv-view"><LacNotice text="LAC ডেটা লোড হয়নি।" hint="সাইডবার থেকে LAC ফাইল আপলোড করুন।" /></div>;
  }
  if (gate) return gate;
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
          <LacSection title={`সমস্ত নম্বরের সারাংশ (${stats.length} নম্বর)`}>
            <LacTable testId="stats-table" rows={sorted} page={pg} total={stats.length} unit="নম্বর" rowKey={(s) => s.msisdn} sort={sort} onSort={onSort} columns={[
              { label: 'নম্বর (MSISDN)', sortKey: 'msisdn', cell: (s) => <button type="button" className="lacv-link" onClick={() => setDetail(s.msisdn)}>{s.msisdn}</button> },
              { label: 'কল সংখ্যা', sortKey: 'callCount', cell: (s) => s.callCount },
              { label: 'মোট সময়', sortKey: 'totalDurationSec', cell: (s) => bengaliDuration(s.totalDurationSec) },
            ]} />
          </LacSection>
        </>
      )}
      {detail && <NumberDetails msisdn={detail} records={globallyFilteredLACRecords} onNumber={setDetail} onClose={() => setDetail(null)} />}
    </div>
  );
}
