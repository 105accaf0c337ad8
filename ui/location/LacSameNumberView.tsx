// "Same Number A/B Party": numbers present at one LAC-cell that stood on both
// sides of its records, with chart, table, record detail and exports.
import { useEffect, useMemo, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Cell, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { AlertPanel } from '../base/AlertPanel';
import { formatDateTime } from '../base/dateUtils';
import { downloadCSV, exportPDF } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { useLACContext } from './LACContext';
import type { LacRecord } from './lacRecord';
import {
  barLabel, ENTRIES_PER_PAGE, nextSort, pageCount, pdfFileName, PDF_HEADERS, pdfRows, pdfTitle, RECORDS_CSV_HEADERS,
  recordsCsvName, recordsCsvRows, RECORDS_PER_PAGE, roleOf, sortEntries, sortRecords, SUMMARY_CSV_HEADERS, SUMMARY_CSV_NAME,
  summaryCsvRows, typeLabel, type EntrySortKey, type LacEntry, type RecordSortKey, type SortState,
} from './lacSameNumberView';
import { detectSameNumberABParty, filterSameNumberScope, LAC_SAME_NUMBER_FIELDS } from './sameNumber';
import './sameNumber.css';

const seen = (d: Date | undefined) => (d ? formatDateTime(d) : 'N/A');
const arrow = <K extends string>(s: SortState<K>, key: K) => (s.key === key ? (s.dir === 'desc' ? ' ▼' : ' ▲') : '');

function Pager({ page, pages, onPage, extra }: { page: number; pages: number; onPage: (p: number) => void; extra?: string }) {
  return (
    <div className="snab-pager">
      <button type="button" className="btn btn-small" disabled={page <= 1} onClick={() => onPage(page - 1)}>Prev</button>
      <span>Page {page} of {pages}{extra ? ` (${extra})` : ''}</span>
      <button type="button" className="btn btn-small" disabled={page >= pages} onClick={() => onPage(page + 1)}>Next</button>
    </div>
  );
}

function ChartTip({ active, payload }: { active?: boolean; payload?: Array<{ payload: { entry: LacEntry } }> }) {
  if (!active || !payload || payload.length === 0) return null;
  const e = payload[0].payload.entry;
  return (
    <div className="snab-tooltip">
      <strong>{e.number}</strong>
      <div>ফ্রিকোয়েন্সি: {e.recordCount}</div>
      <div>প্রথম দেখা: {seen(e.firstSeen)}</div>
      <div>শেষ দেখা: {seen(e.lastSeen)}</div>
    </div>
  );
}

const RECORD_COLUMNS: Array<[RecordSortKey | null, string]> = [
  ['DATE_TIME', 'Timestamp'], [null, 'এই রেকর্ডে'], ['MSISDN', 'A-Party (MSISDN)'], ['OTHER_PARTY_NUMBER', 'B-Party'],
  ['USAGE_TYPE', 'Activity Type'], ['CALL_DURATION', 'Duration (s)'], ['LAC', 'LAC'], ['CELL_ID', 'Cell ID'], ['IMEI', 'IMEI'],
  ['fileName', 'Source File'],
];

function DetailDialog({ entry, onClose }: { entry: LacEntry; onClose: () => void }) {
  const [sort, setSort] = useState<SortState<RecordSortKey>>({ key: 'DATE_TIME', dir: 'desc' });
  const [page, setPage] = useState(1);
  const sorted = useMemo(() => sortRecords(entry.records, sort), [entry, sort]);
  const pages = pageCount(sorted.length, RECORDS_PER_PAGE);
  const shown = sorted.slice((page - 1) * RECORDS_PER_PAGE, page * RECORDS_PER_PAGE);
  const na = (v: unknown) => (v === undefined || v === null || v === '' ? 'N/A' : String(v));
  return (
    <div className="snab-modal-backdrop" onClick={onClose} data-testid="snab-detail">
      <div className="snab-modal" role="dialog" aria-modal="true" onClick={(e) => e.stopPropagation()}>
        <div className="snab-modal-head">
          <h3>Activity Records: {entry.number} ({typeLabel(entry)})</h3>
          <button type="button" className="btn btn-small" onClick={onClose}>Close</button>
        </div>
        <p>A-Party এ {entry.countAsAParty} বার · B-Party তে {entry.countAsBParty} বার</p>
        <button type="button" className="btn btn-primary btn-small" onClick={() => downloadCSV(recordsCsvName(entry), recordsCsvRows(sorted, entry), RECORDS_CSV_HEADERS)}>
          Export Records
        </button>
        <div className="snab-table-wrap">
          <table className="snab-table">
            <thead>
              <tr>
                {RECORD_COLUMNS.map(([key, label]) => (
                  <th key={label} className={key ? 'snab-sortable' : undefined}
                    onClick={key ? () => { setSort((s) => nextSort(s, key)); setPage(1); } : undefined}>
                    {label}{key ? arrow(sort, key) : ''}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.map((r: LacRecord, i) => (
                <tr key={`${r.id}-${i}`}>
                  <td>{r.DATE_TIME ? formatDateTime(r.DATE_TIME) : 'N/A'}</td>
                  <td><span className={`badge snab-role-${roleOf(r, entry) === 'A-Party' ? 'a' : 'b'}`}>{roleOf(r, entry)}</span></td>
                  <td>{na(r.MSISDN)}</td>
                  <td>{na(r.OTHER_PARTY_NUMBER)}</td>
                  <td>{na(r.USAGE_TYPE)}</td>
                  <td>{na(r.CALL_DURATION)}</td>
                  <td>{na(r.LAC)}</td>
                  <td>{na(r.CELL_ID)}</td>
                  <td>{na(r.IMEI)}</td>
                  <td>{na(r.fileName)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <Pager page={page} pages={pages} onPage={setPage} extra={`${sorted.length} records`} />
      </div>
    </div>
  );
}

export function LacSameNumberView() {
  const { uploadedLACFiles, globallyFilteredLACRecords, lacDateRange, isLoading } = useLACContext();
  const [lac, setLac] = useState('');
  const [cell, setCell] = useState('');
  const [dateFrom, setDateFrom] = useState('');
  const [dateTo, setDateTo] = useState('');
  const [sort, setSort] = useState<SortState<EntrySortKey>>({ key: 'recordCount', dir: 'desc' });
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<LacEntry | null>(null);

  // Both boxes empty: take the data's first and last days again.
  useEffect(() => {
    if (lacDateRange && !dateFrom && !dateTo) {
      setDateFrom(lacDateRange.min);
      setDateTo(lacDateRange.max);
    }
  }, [lacDateRange, dateFrom, dateTo]);

  const options = useMemo(
    () => ({ ...LAC_SAME_NUMBER_FIELDS, placeValues: [lac, cell] as const, dateFrom, dateTo }),
    [lac, cell, dateFrom, dateTo],
  );
  const scopeCount = useMemo(() => filterSameNumberScope(globallyFilteredLACRecords, options).length, [globallyFilteredLACRecords, options]);
  const entries = useMemo(() => detectSameNumberABParty(globallyFilteredLACRecords, options), [globallyFilteredLACRecords, options]);
  const sorted = useMemo(() => sortEntries(entries, sort), [entries, sort]);
  useEffect(() => setPage(1), [entries]);

  const placeSet = lac.trim() !== '' || cell.trim() !== '';
  const anyInput = placeSet || dateFrom !== '' || dateTo !== '';
  const pages = pageCount(sorted.length, ENTRIES_PER_PAGE);
  const shown = sorted.slice((page - 1) * ENTRIES_PER_PAGE, page * ENTRIES_PER_PAGE);
  const chartData = sorted.slice(0, 15).map((e) => ({ label: barLabel(e.number), recordCount: e.recordCount, entry: e }));
  const sortBy = (key: EntrySortKey) => {
    setSort((s) => nextSort(s, key));
    setPage(1);
  };

  if (uploadedLACFiles.length === 0) {
    if (isLoading) return <LoadingSpinner message="Loading LAC data..." />;
    return (
      <AlertPanel
        type="filter"
        title="No LAC Data"
        message="Please upload LAC/Cell data files to detect same numbers in A-Party and B-Party columns."
        suggestions={['Upload LAC files from the Data Management section', 'Ensure files contain MSISDN and OTHER_PARTY_NUMBER columns']}
      />
    );
  }

  return (
    <div className="snab-view" data-testid="lac-same-number-view">
      <h2>Same Number A/B Party Detection</h2>
      <p className="muted">
        ঘটনাস্থলের LAC ও Cell ID দিয়ে ফিল্টার করুন। শুধুমাত্র সেই নম্বরগুলো দেখাবে যারা <strong>উক্ত একই LAC-Cell</strong>-এ থেকে
        A-Party ও B-Party উভয় ভূমিকায় ছিল — অর্থাৎ দুজন একই স্থানে থেকে একে অপরের সাথে যোগাযোগ করেছে।
      </p>
      <div className="card snab-inputs">
        <div className="snab-input-group">
          <span className="snab-input-title">ঘটনাস্থল (LAC-Cell):</span>
          <label>LAC <input value={lac} placeholder="যেমন: 00131" onChange={(e) => setLac(e.target.value)} data-testid="snab-lac" /></label>
          <label>Cell ID <input value={cell} placeholder="যেমন: 20491" onChange={(e) => setCell(e.target.value)} data-testid="snab-cell" /></label>
        </div>
        <div className="snab-input-group">
          <span className="snab-input-title">ঘটনার সময়:</span>
          <label>তারিখ থেকে <input type="date" value={dateFrom} onChange={(e) => setDateFrom(e.target.value)} data-testid="snab-from" /></label>
          <label>তারিখ পর্যন্ত <input type="date" value={dateTo} onChange={(e) => setDateTo(e.target.value)} data-testid="snab-to" /></label>
        </div>
        {anyInput && <p className="snab-count" data-testid="snab-count">{scopeCount} রেকর্ড এই ফিল্টারে</p>}
        <div className="snab-exports">
          <button type="button" className="btn btn-small" disabled={sorted.length === 0}
            onClick={() => void exportPDF(pdfFileName(lac, cell), pdfRows(sorted), PDF_HEADERS, pdfTitle(lac, cell, dateFrom, dateTo))}>
            PDF রিপোর্ট
          </button>
          <button type="button" className="btn btn-small" disabled={sorted.length === 0}
            onClick={() => downloadCSV(SUMMARY_CSV_NAME, summaryCsvRows(sorted), SUMMARY_CSV_HEADERS)}>
            CSV
          </button>
        </div>
      </div>

      {scopeCount === 0 ? (
        placeSet ? (
          <AlertPanel type="search" title="এই LAC-Cell এ কোন রেকর্ড নেই।" message="অন্য LAC-Cell চেষ্টা করুন অথবা ডেটা চেক করুন।" />
        ) : (
          <AlertPanel type="filter" title="LAC ও Cell ID লিখে ঘটনাস্থল ফিল্টার করুন।" message="ঘটনাস্থলের LAC ও Cell ID দিলে সেই স্থানে উপস্থিত ও একে অপরের সাথে যোগাযোগকারী নম্বরগুলো দেখাবে।" />
        )
      ) : sorted.length === 0 ? (
        <AlertPanel type="info" title="এই LAC-Cell এ কোন নম্বর A-Party ও B-Party উভয় ভূমিকায় নেই।" message="যে নম্বরগুলো দুইপাশেই (কলকারী ও প্রাপক) ছিল কেবল সেগুলোই এখানে দেখানো হবে।" />
      ) : (
        <>
          <div className="card snab-chart">
            <h3>উপস্থিতির ফ্রিকোয়েন্সি (ভিজ্যুয়াল টাইমলাইন)</h3>
            <ResponsiveContainer width="100%" height={Math.max(160, chartData.length * 28 + 40)}>
              <BarChart data={chartData} layout="vertical" margin={{ left: 16, right: 24, top: 8, bottom: 8 }}>
                <CartesianGrid strokeDasharray="3 3" horizontal={false} />
                <XAxis type="number" allowDecimals={false} />
                <YAxis type="category" dataKey="label" width={110} />
                <Tooltip content={<ChartTip />} />
                <Bar dataKey="recordCount" isAnimationActive={false}>
                  {chartData.map((d, i) => <Cell key={d.entry.number} fill={i % 2 === 0 ? '#0891b2' : '#0e7490'} />)}
                </Bar>
              </BarChart>
            </ResponsiveContainer>
            <p className="small muted">শীর্ষ ১৫ নম্বরের উপস্থিতির ফ্রিকোয়েন্সি</p>
          </div>

          <div className="card">
            <h3>সনাক্তকৃত নম্বর ({sorted.length})</h3>
            {placeSet && <p className="small muted">LAC: {lac.trim() || '—'} · Cell: {cell.trim() || '—'}</p>}
            <div className="snab-table-wrap">
              <table className="snab-table" data-testid="snab-table">
                <thead>
                  <tr>
                    <th className="snab-sortable" onClick={() => sortBy('number')}>Number{arrow(sort, 'number')}</th>
                    <th>Type</th>
                    <th className="snab-sortable" onClick={() => sortBy('recordCount')}>ফ্রিকোয়েন্সি{arrow(sort, 'recordCount')}</th>
                    <th>A-Party / B-Party</th>
                    <th>Activity Breakdown</th>
                    <th className="snab-sortable" onClick={() => sortBy('firstSeen')}>প্রথম দেখা{arrow(sort, 'firstSeen')}</th>
                    <th className="snab-sortable" onClick={() => sortBy('lastSeen')}>শেষ দেখা{arrow(sort, 'lastSeen')}</th>
                    <th>Actions</th>
                  </tr>
                </thead>
                <tbody>
                  {shown.map((e) => (
                    <tr key={e.number}>
                      <td className="snab-number">{e.number}</td>
                      <td><span className={`badge snab-type-${e.type}`}>{typeLabel(e)}</span></td>
                      <td>{e.recordCount}</td>
                      <td>{e.countAsAParty} / {e.countAsBParty}</td>
                      <td>
                        {Object.entries(e.activityBreakdown).map(([k, n]) => (
                          <span key={k} className="snab-chip">{k}: {n}</span>
                        ))}
                      </td>
                      <td>{seen(e.firstSeen)}</td>
                      <td>{seen(e.lastSeen)}</td>
                      <td><button type="button" className="btn btn-small" onClick={() => setSelected(e)}>Details</button></td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            <Pager page={page} pages={pages} onPage={setPage} />
          </div>
        </>
      )}
      {selected && <DetailDialog entry={selected} onClose={() => setSelected(null)} />}
    </div>
  );
}
