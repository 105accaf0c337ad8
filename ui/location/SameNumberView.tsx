// The same-number A/B-party view: numbers that stood on both sides of the
// records (optionally at one place, within a date range), with chart, table,
// record detail and exports. One component serves the LAC, CDR and SMS uses;
// each passes a configuration with its fields, texts and export names.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Bar, BarChart, CartesianGrid, Cell, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { AlertPanel, type AlertPanelType } from '../base/AlertPanel';
import { downloadCSV, exportPDF, exportRows } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { SortTable, type TableColumn } from '../base/SortTable';
import { Pager as KitPager } from '../base/viewKit';
import {
  scanSameNumbers, scanSameNumbersSliced, type SameNumberABPartyEntry, type SameNumberOptions, type SameNumberScan,
} from './sameNumber';
import { CancelledRun, createTimeSlicer } from './timeSlicer';
import {
  barLabel, barLabelWidth, ENTRIES_PER_PAGE, nextSort, pageCount, pdfTableRows, RECORDS_PER_PAGE, seenText, sideOf, sortEntries, sortRecordsBy,
  summaryRows, typeLabel, type CsvTypeWording, type EntrySortKey, type RecordSortKind, type SortState,
} from './sameNumberViewModel';
import './sameNumber.css';
import { LARGE_RECORD_LIST } from '../base/workSize';

export interface SameNumberRecordColumn<R> {
  label: string;
  /** The record's role in the open entry (a badge); never sortable. */
  role?: true;
  /** Field the column sorts by; without one the column is not sortable. */
  sortKey?: string;
  sortAs?: RecordSortKind;
  cell?: (record: R) => ReactNode;
}

export interface SameNumberEmptyState {
  type: AlertPanelType;
  title: string;
  message: string;
}

export interface SameNumberViewConfig<R> {
  testId: string;
  /** The two sides, time, activity and (optional) place fields of the records. */
  fields: Pick<SameNumberOptions, 'aField' | 'bField' | 'timeField' | 'activityField' | 'placeFields'>;
  heading: string;
  intro: ReactNode;
  noData: { title: string; message: string; suggestions: string[] };
  loadingMessage: string;
  /** Names of the two sides ("A-Party" / "B-Party", "Initiator" / "Recipient"). */
  sideLabels: readonly [string, string];
  activityHeading: string;
  barColors: readonly [string, string];
  /** The notice shown when no entry is found. */
  emptyState: (s: { placeSet: boolean; dateSet: boolean; scopeEmpty: boolean }) => SameNumberEmptyState;
  recordColumns: readonly SameNumberRecordColumn<R>[];
  pdfFileName: (lac: string, cell: string) => string;
  pdfTitle: (lac: string, cell: string, from: string, to: string) => string;
  pdfHeaders: readonly string[];
  summaryCsvName: string;
  summaryCsvHeaders: readonly string[];
  csvTypeWording: CsvTypeWording;
  recordsCsvName: (entry: SameNumberABPartyEntry<R>) => string;
  recordsCsvHeaders: readonly string[];
  recordsCsvRow: (record: R, role: string) => unknown[];
}

export interface SameNumberViewProps<R> {
  config: SameNumberViewConfig<R>;
  /** The store's filtered records the view analyses. */
  records: readonly R[];
  hasFiles: boolean;
  isLoading: boolean;
  /** Days the date boxes take whenever both are empty (the LAC use fills them from its data). */
  dateRange?: { min: string; max: string } | null;
  /**
   * A large scan off this thread (each use: a worker over its list's
   * columns). Rejects with an AbortError once `signal` aborts; any other
   * failure (no worker here) falls back to the scan in slices.
   */
  scanOffThread?: SameNumberScanner<R>;
}

export type SameNumberScanner<R> = (
  records: readonly R[],
  options: SameNumberOptions,
  control: { signal: AbortSignal; onProgress: (done: number) => void },
) => Promise<SameNumberScan<R>>;

const TABLE_CLASSES = { className: 'snab-table', wrapClass: 'snab-table-wrap', sortClass: 'snab-sortable' };

function Pager({ page, pages, onPage, extra }: { page: number; pages: number; onPage: (p: number) => void; extra?: string }) {
  const label = <span>Page {page} of {pages}{extra ? ` (${extra})` : ''}</span>;
  return <KitPager className="snab-pager" page={page} pages={pages} onPage={onPage} label={label} previousText="Prev" />;
}

function ChartTip({ active, payload }: { active?: boolean; payload?: Array<{ payload: { entry: SameNumberABPartyEntry<unknown> } }> }) {
  if (!active || !payload || payload.length === 0) return null;
  const e = payload[0].payload.entry;
  return (
    <div className="snab-tooltip">
      <strong>{e.number}</strong>
      <div>ফ্রিকোয়েন্সি: {e.recordCount}</div>
      <div>প্রথম দেখা: {seenText(e.firstSeen)}</div>
      <div>শেষ দেখা: {seenText(e.lastSeen)}</div>
    </div>
  );
}

function DetailDialog<R>({ config, entry, onClose }: { config: SameNumberViewConfig<R>; entry: SameNumberABPartyEntry<R>; onClose: () => void }) {
  const { fields, sideLabels, recordColumns } = config;
  const [sort, setSort] = useState<SortState<string>>({ key: fields.timeField, dir: 'desc' });
  const [page, setPage] = useState(1);
  const sorted = useMemo(() => {
    const kind = recordColumns.find((c) => c.sortKey === sort.key)?.sortAs ?? (sort.key === fields.timeField ? 'time' : 'text');
    return sortRecordsBy(entry.records, sort, kind);
  }, [entry, sort, recordColumns, fields.timeField]);
  const pages = pageCount(sorted.length, RECORDS_PER_PAGE);
  const shown = sorted.slice((page - 1) * RECORDS_PER_PAGE, page * RECORDS_PER_PAGE);
  const role = (r: R) => sideLabels[sideOf(r, entry, fields.aField)];
  const exportRecords = () =>
    downloadCSV(config.recordsCsvName(entry), exportRows(sorted, (r) => config.recordsCsvRow(r, role(r))), [...config.recordsCsvHeaders]);
  return (
    <div className="snab-modal-backdrop" onClick={onClose} data-testid="snab-detail">
      <div className="snab-modal" role="dialog" aria-modal="true" onClick={(e) => e.stopPropagation()}>
        <div className="snab-modal-head">
          <h3>Activity Records: {entry.number} ({typeLabel(entry)})</h3>
          <button type="button" className="btn btn-small" onClick={onClose}>Close</button>
        </div>
        <p>{sideLabels[0]} এ {entry.countAsAParty} বার · {sideLabels[1]} তে {entry.countAsBParty} বার</p>
        <button type="button" className="btn btn-primary btn-small" onClick={exportRecords}>Export Records</button>
        <SortTable {...TABLE_CLASSES} rows={shown} rowKey={(r, i) => `${(r as { id?: string }).id ?? ''}-${i}`} sort={sort}
          onSort={(k) => { setSort((s) => nextSort(s, k)); setPage(1); }}
          columns={recordColumns.map((c): TableColumn<R> => ({
            label: c.label,
            sortKey: c.sortKey,
            cell: (r) => {
              if (!c.role) return c.cell?.(r);
              const side = sideOf(r, entry, fields.aField);
              return <span className={`badge snab-role-${side === 0 ? 'a' : 'b'}`}>{sideLabels[side]}</span>;
            },
          }))} />
        <Pager page={page} pages={pages} onPage={setPage} extra={`${sorted.length} records`} />
      </div>
    </div>
  );
}


const NO_ENTRIES: SameNumberABPartyEntry<never>[] = [];

/**
 * The scan of the current records and inputs. A large scan runs in slices
 * (a newer input cancels the one under way); until it answers, `value` is
 * null and `progress` gives the share done.
 */
function useSameNumberScan<R>(records: readonly R[], options: SameNumberOptions, offThread?: SameNumberScanner<R>) {
  const small = records.length <= LARGE_RECORD_LIST;
  const now = useMemo(() => (small ? scanSameNumbers(records, options) : null), [small, records, options]);
  const [later, setLater] = useState<{ records: readonly R[]; options: SameNumberOptions; scan: SameNumberScan<R> } | null>(null);
  const [progress, setProgress] = useState(0);
  useEffect(() => {
    if (small) return;
    const slicer = createTimeSlicer();
    const abort = new AbortController();
    setProgress(0);
    const report = (done: number) => {
      if (!abort.signal.aborted) setProgress(done);
    };
    const sliced = () => scanSameNumbersSliced(records, options, slicer, report);
    const run = offThread
      ? offThread(records, options, { signal: abort.signal, onProgress: report }).catch((error: unknown) => {
        if (abort.signal.aborted) throw new CancelledRun();
        console.warn('Same-number detection off the thread failed; scanning here:', error);
        return sliced();
      })
      : sliced();
    run.then(
      (scan) => {
        if (!slicer.cancelled && !abort.signal.aborted) setLater({ records, options, scan });
      },
      (error) => {
        if (!(error instanceof CancelledRun)) console.error('Same-number detection failed:', error);
      },
    );
    return () => {
      abort.abort();
      slicer.cancel();
    };
  }, [small, records, options, offThread]);
  const value = now ?? (later && later.records === records && later.options === options ? later.scan : null);
  return { value, progress };
}

export function SameNumberView<R>({ config, records, hasFiles, isLoading, dateRange, scanOffThread }: SameNumberViewProps<R>) {
  const { fields } = config;
  const hasPlace = fields.placeFields !== undefined;
  const [lac, setLac] = useState('');
  const [cell, setCell] = useState('');
  const [dateFrom, setDateFrom] = useState('');
  const [dateTo, setDateTo] = useState('');
  const [sort, setSort] = useState<SortState<EntrySortKey>>({ key: 'recordCount', dir: 'desc' });
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<SameNumberABPartyEntry<R> | null>(null);

  // Both boxes empty: take the data's first and last days again.
  useEffect(() => {
    if (dateRange && !dateFrom && !dateTo) {
      setDateFrom(dateRange.min);
      setDateTo(dateRange.max);
    }
  }, [dateRange, dateFrom, dateTo]);

  const options = useMemo<SameNumberOptions>(
    () => ({ ...fields, placeValues: hasPlace ? ([lac, cell] as const) : undefined, dateFrom, dateTo }),
    [fields, hasPlace, lac, cell, dateFrom, dateTo],
  );
  const scan = useSameNumberScan(records, options, scanOffThread);
  const scopeCount = scan.value?.scopeCount ?? 0;
  const entries = scan.value?.entries ?? (NO_ENTRIES as SameNumberABPartyEntry<R>[]);
  const sorted = useMemo(() => sortEntries(entries, sort), [entries, sort]);
  useEffect(() => setPage(1), [entries]);

  const placeSet = hasPlace && (lac.trim() !== '' || cell.trim() !== '');
  const dateSet = dateFrom !== '' || dateTo !== '';
  const anyInput = placeSet || dateSet;
  const pages = pageCount(sorted.length, ENTRIES_PER_PAGE);
  const shown = sorted.slice((page - 1) * ENTRIES_PER_PAGE, page * ENTRIES_PER_PAGE);
  const chartData = sorted.slice(0, 15).map((e) => ({ label: barLabel(e.number), recordCount: e.recordCount, entry: e }));
  const sortBy = (key: EntrySortKey) => {
    setSort((s) => nextSort(s, key));
    setPage(1);
  };

  if (!hasFiles && !isLoading) {
    return <AlertPanel type="filter" title={config.noData.title} message={config.noData.message} suggestions={config.noData.suggestions} />;
  }
  if (isLoading && records.length === 0) return <LoadingSpinner message={config.loadingMessage} />;

  const empty = !scan.value ? null : sorted.length === 0 ? config.emptyState({ placeSet, dateSet, scopeEmpty: scopeCount === 0 }) : null;
  const [sideA, sideB] = config.sideLabels;

  return (
    <div className="snab-view" data-testid={config.testId}>
      <h2>{config.heading}</h2>
      <p className="muted">{config.intro}</p>
      <div className="card snab-inputs">
        {hasPlace && (
          <div className="snab-input-group">
            <span className="snab-input-title">ঘটনাস্থল (LAC-Cell):</span>
            <label>LAC <input value={lac} placeholder="যেমন: 00131" onChange={(e) => setLac(e.target.value)} data-testid="snab-lac" /></label>
            <label>Cell ID <input value={cell} placeholder="যেমন: 20491" onChange={(e) => setCell(e.target.value)} data-testid="snab-cell" /></label>
          </div>
        )}
        <div className="snab-input-group">
          <span className="snab-input-title">ঘটনার সময়:</span>
          <label>তারিখ থেকে <input type="date" value={dateFrom} onChange={(e) => setDateFrom(e.target.value)} data-testid="snab-from" /></label>
          <label>তারিখ পর্যন্ত <input type="date" value={dateTo} onChange={(e) => setDateTo(e.target.value)} data-testid="snab-to" /></label>
        </div>
        {anyInput && scan.value && <p className="snab-count" data-testid="snab-count">{scopeCount} রেকর্ড এই ফিল্টারে</p>}
        <div className="snab-exports">
          <button type="button" className="btn btn-small" disabled={sorted.length === 0}
            onClick={() => void exportPDF(config.pdfFileName(lac, cell), pdfTableRows(sorted), [...config.pdfHeaders], config.pdfTitle(lac, cell, dateFrom, dateTo))}>
            PDF রিপোর্ট
          </button>
          <button type="button" className="btn btn-small" disabled={sorted.length === 0}
            onClick={() => downloadCSV(config.summaryCsvName, summaryRows(sorted, config.csvTypeWording), [...config.summaryCsvHeaders])}>
            CSV
          </button>
        </div>
      </div>

      {!scan.value ? (
        <div className="card snab-progress" role="status" data-testid="snab-progress">
          <p>Detecting numbers on both sides… {Math.floor(scan.progress * 100)}%</p>
          <progress max={1} value={scan.progress} />
        </div>
      ) : empty ? (
        <AlertPanel type={empty.type} title={empty.title} message={empty.message} />
      ) : (
        <>
          <div className="card snab-chart">
            <h3>উপস্থিতির ফ্রিকোয়েন্সি (ভিজ্যুয়াল টাইমলাইন)</h3>
            <ResponsiveContainer width="100%" height={Math.max(160, chartData.length * 28 + 40)}>
              <BarChart data={chartData} layout="vertical" margin={{ left: 16, right: 24, top: 8, bottom: 8 }}>
                <CartesianGrid strokeDasharray="3 3" horizontal={false} />
                <XAxis type="number" allowDecimals={false} />
                <YAxis type="category" dataKey="label" width={barLabelWidth(chartData.map((d) => d.label))} interval={0} />
                <Tooltip content={<ChartTip />} />
                <Bar dataKey="recordCount" isAnimationActive={false}>
                  {chartData.map((d, i) => <Cell key={d.entry.number} fill={config.barColors[i % 2]} />)}
                </Bar>
              </BarChart>
            </ResponsiveContainer>
            <p className="small muted">শীর্ষ ১৫ নম্বরের উপস্থিতির ফ্রিকোয়েন্সি</p>
          </div>

          <div className="card">
            <h3>সনাক্তকৃত নম্বর ({sorted.length})</h3>
            {placeSet && <p className="small muted">LAC: {lac.trim() || '—'} · Cell: {cell.trim() || '—'}</p>}
            <SortTable {...TABLE_CLASSES} testId="snab-table" rows={shown} rowKey={(e) => e.number} sort={sort} onSort={sortBy} columns={[
              { label: 'Number', sortKey: 'number', cell: (e) => e.number, cellClass: 'snab-number' },
              { label: 'Type', cell: (e) => <span className={`badge snab-type-${e.type}`}>{typeLabel(e)}</span> },
              { label: 'ফ্রিকোয়েন্সি', sortKey: 'recordCount', cell: (e) => e.recordCount },
              { id: 'sides', label: <>{sideA} / {sideB}</>, cell: (e) => <>{e.countAsAParty} / {e.countAsBParty}</> },
              {
                id: 'activity', label: config.activityHeading, cellClass: 'snab-chips',
                cell: (e) => Object.entries(e.activityBreakdown).map(([k, n]) => <span key={k} className="snab-chip">{k}: {n}</span>),
              },
              { label: 'প্রথম দেখা', sortKey: 'firstSeen', cell: (e) => seenText(e.firstSeen) },
              { label: 'শেষ দেখা', sortKey: 'lastSeen', cell: (e) => seenText(e.lastSeen) },
              { label: 'Actions', cell: (e) => <button type="button" className="btn btn-small" onClick={() => setSelected(e)}>Details</button> },
            ]} />
            <Pager page={page} pages={pages} onPage={setPage} />
          </div>
        </>
      )}
      {selected && <DetailDialog config={config} entry={selected} onClose={() => setSelected(null)} />}
    </div>
  );
}
