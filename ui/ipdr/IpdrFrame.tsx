// The frame every IPDR analysis view is drawn in: tiles, local filters with
// chips, sortable paged tables, hourly and top-N charts, notices (the IPDR
// look of the shared view kit in ui/base/viewKit.tsx).
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { SectionCard } from '../base/SectionCard';
import { SortTable } from '../base/SortTable';
import { TopBarChart } from '../base/TopBarChart';
import { NoticeCard, Pager as KitPager, StatTiles } from '../base/viewKit';
import { Bar, BarChart, CartesianGrid, Cell, Legend, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { useIPDRContext } from './IPDRContext';
import {
  anyLocalFilter, EMPTY_LOCAL_FILTERS, nextSort, pageCount, sortRowsBy, type LocalFilterState, type SortKind, type TableSort,
} from './ipdrTable';
import './ipdr.css';

const TILE_CLASSES = { row: 'ipdr-tiles', tile: 'card ipdr-tile', label: 'ipdr-tile-label', value: 'ipdr-tile-value', part: 'span' as const };
const tileData = (label: string) => ({ 'data-tile': label });

export function Tiles({ items }: { items: Array<[string, ReactNode]> }) {
  return <StatTiles items={items} classes={TILE_CLASSES} dataOf={tileData} />;
}

export function Notice({ text, hint, error }: { text: string; hint?: string; error?: boolean }) {
  return (
    <div className="ipdr-view">
      <NoticeCard className={error ? 'card ipdr-error' : 'card ipdr-notice'} text={text} hint={hint} hintClass="ipdr-hint" error={error} />
    </div>
  );
}

/** The states every analysis view shows instead of its body; null when the view has data to show. */
export function useFrameState(what: string, uploadWhat: string) {
  const { uploadedIPDRFiles, filteredIPDRRecords, isLoading, error } = useIPDRContext();
  if (isLoading && filteredIPDRRecords.length === 0) return <LoadingSpinner message={`Loading ${what} data...`} />;
  if (error) return <Notice text={error} error />;
  if (uploadedIPDRFiles.length === 0) return <Notice text={`Please upload IPDR files to analyze ${uploadWhat}.`} />;
  return null;
}

/** A table's own sort over its rows: the sorted rows, the sort and its click. */
export function useSorted<T>(rows: readonly T[], initial: TableSort, valueOf: (row: T, key: string) => unknown, kindOf: (key: string) => SortKind) {
  const [sort, setSort] = useState<TableSort>(initial);
  // The accessors are plain functions of the view; the rows and the sort decide.
  const sorted = useMemo(() => sortRowsBy(rows, (r) => valueOf(r, sort.key), kindOf(sort.key), sort.dir), [rows, sort]);
  return { sort, sorted, onSort: (key: string) => setSort((s) => nextSort(s, key)) };
}

export function Heading({ title, sub, children }: { title: string; sub?: string; children?: ReactNode }) {
  return (
    <div className="ipdr-toolbar">
      <div>
        <h2>{title}</h2>
        {sub && <p className="ipdr-sub">{sub}</p>}
      </div>
      {children && <div className="ipdr-actions">{children}</div>}
    </div>
  );
}

export function LocalFilters({ value, onChange, searchPlaceholder, attribute, dates = true }: {
  value: LocalFilterState;
  onChange: (next: LocalFilterState) => void;
  searchPlaceholder: string;
  /** The second text box: its label, placeholder and chip name. */
  attribute?: { label: string; placeholder: string; chip: string };
  dates?: boolean;
}) {
  const set = (patch: Partial<LocalFilterState>) => onChange({ ...value, ...patch });
  const chips: Array<[string, Partial<LocalFilterState>]> = [];
  if (value.search) chips.push([`Search: ${value.search}`, { search: '' }]);
  if (attribute && value.attribute) chips.push([`${attribute.chip}: ${value.attribute}`, { attribute: '' }]);
  if (value.dateFrom) chips.push([`From: ${value.dateFrom}`, { dateFrom: '' }]);
  if (value.dateTo) chips.push([`To: ${value.dateTo}`, { dateTo: '' }]);
  return (
    <div className="card ipdr-filters">
      <div className="ipdr-filter-fields">
        <label>Search<input type="text" value={value.search} placeholder={searchPlaceholder} onChange={(e) => set({ search: e.target.value })} /></label>
        {attribute && (
          <label>{attribute.label}<input type="text" value={value.attribute} placeholder={attribute.placeholder} onChange={(e) => set({ attribute: e.target.value })} /></label>
        )}
        {dates && (
          <>
            <label>Date From<input type="date" value={value.dateFrom} onChange={(e) => set({ dateFrom: e.target.value })} /></label>
            <label>Date To<input type="date" value={value.dateTo} onChange={(e) => set({ dateTo: e.target.value })} /></label>
          </>
        )}
        {anyLocalFilter(value) && <button type="button" className="btn btn-small" onClick={() => onChange(EMPTY_LOCAL_FILTERS)}>Clear All</button>}
      </div>
      {chips.length > 0 && (
        <div className="ipdr-chips">
          {chips.map(([label, clear]) => (
            <span key={label} className="ipdr-chip">{label}<button type="button" aria-label={`Clear ${label}`} onClick={() => set(clear)}>×</button></span>
          ))}
        </div>
      )}
    </div>
  );
}

export function Pager({ page, pages, count, size, sizes, onPage, onSize, unit = '' }: {
  page: number; pages: number; count: number; size: number; sizes: readonly number[]; onPage: (p: number) => void; onSize: (s: number) => void; unit?: string;
}) {
  if (pages <= 1) return null;
  const first = (page - 1) * size + 1;
  const last = Math.min(count, page * size);
  const lead = (
    <>
      <span>Showing {first} to {last} of {count}{unit ? ` ${unit}` : ''}</span>
      <select aria-label="Page size" value={size} onChange={(e) => onSize(Number(e.target.value))}>
        {sizes.map((s) => <option key={s} value={s}>{s} per page</option>)}
      </select>
    </>
  );
  const pageInput = (
    <label className="ipdr-page-input">
      Page
      <input type="number" min={1} max={pages} value={page}
        onChange={(e) => {
          const n = Number.parseInt(e.target.value, 10);
          onPage(Number.isNaN(n) ? 1 : Math.min(Math.max(n, 1), pages));
        }} />
      of {pages}
    </label>
  );
  return <KitPager className="ipdr-pager" page={page} pages={pages} onPage={onPage} lead={lead} label={pageInput} ends />;
}

export interface Column<T> {
  label: string;
  /** Sort key of the column; none: not sortable. */
  key?: string;
  kind?: SortKind;
  cell: (row: T) => ReactNode;
  title?: (row: T) => string;
}

/** A sortable table over already sorted rows, paged here. */
export function DataTable<T>({ columns, rows, sort, onSort, sizes, defaultSize, rowKey, testId, unit }: {
  columns: readonly Column<T>[]; rows: readonly T[]; sort: TableSort; onSort: (key: string) => void; sizes: readonly number[];
  defaultSize: number; rowKey: (row: T, i: number) => string; testId?: string; unit?: string;
}) {
  const [page, setPage] = useState(1);
  const [size, setSize] = useState(defaultSize);
  useEffect(() => setPage(1), [rows]);
  const pages = pageCount(rows.length, size);
  const current = Math.min(page, pages);
  const shown = rows.slice((current - 1) * size, current * size);
  const tableColumns = useMemo(() => columns.map((c) => ({
    id: c.label, label: c.label, sortKey: c.key || undefined, cell: c.cell,
    // A text cell is its own tooltip, so a cut-off value can still be read.
    title: (r: T, content: ReactNode) => (c.title ? c.title(r) : typeof content === 'string' ? content : undefined),
  })), [columns]);
  return (
    <>
      <SortTable columns={tableColumns} rows={shown} rowKey={rowKey} className="ipdr-table" testId={testId} wrapClass="ipdr-table-wrap"
        sortClass="ipdr-sortable" sort={sort} onSort={(k) => { onSort(k); setPage(1); }} />
      <Pager page={current} pages={pages} count={rows.length} size={size} sizes={sizes} onPage={setPage} onSize={(s) => { setSize(s); setPage(1); }} unit={unit} />
    </>
  );
}

export function HourlyChart({ counts, name, second }: { counts: number[]; name: string; second?: { values: number[]; name: string } }) {
  if (!counts.some((c) => c > 0)) return null;
  const data = counts.map((c, h) => ({ hour: `${h}:00`, [name]: c, ...(second ? { [second.name]: Number(second.values[h].toFixed(2)) } : {}) }));
  return (
    <ResponsiveContainer width="100%" height={240}>
      <BarChart data={data} margin={{ left: 4, right: 12, top: 8, bottom: 4 }}>
        <CartesianGrid strokeDasharray="3 3" vertical={false} />
        <XAxis dataKey="hour" interval={1} fontSize={11} />
        <YAxis yAxisId="a" allowDecimals={false} />
        {second && <YAxis yAxisId="b" orientation="right" />}
        <Tooltip formatter={(v, n) => (String(n) === name ? [`${v}`, name] : [`${v}`, String(n)])} labelFormatter={(l) => `${l}`} />
        {second && <Legend />}
        <Bar yAxisId="a" dataKey={name} fill="#3b82f6" isAnimationActive={false} />
        {second && <Bar yAxisId="b" dataKey={second.name} fill="#10b981" isAnimationActive={false} />}
      </BarChart>
    </ResponsiveContainer>
  );
}

export function TopBars({ data, name, tooltip, color = '#6366f1' }: { data: Array<{ label: string; value: number }>; name: string; tooltip: (v: number) => string; color?: string }) {
  return (
    <TopBarChart data={data} labelKey="label" valueKey="value" name={name} color={color} labelWidth={150} labelFontSize={11} minHeight={160}
      wholeNumbers={false} margin={{ left: 4, right: 16, top: 8, bottom: 4 }} tooltip={tooltip} />
  );
}

const PIE_COLORS = ['#3b82f6', '#10b981', '#f59e0b', '#ef4444', '#8b5cf6', '#ec4899', '#14b8a6', '#f97316', '#64748b', '#84cc16'];

export function TopPie({ data, labelChars, tooltip }: { data: Array<{ label: string; value: number }>; labelChars: number; tooltip: (v: number) => string }) {
  const total = data.reduce((s, d) => s + d.value, 0) || 1;
  return (
    <ResponsiveContainer width="100%" height={280}>
      <PieChart>
        <Pie data={data} dataKey="value" nameKey="label" outerRadius={90} isAnimationActive={false}
          label={(p: { name?: string; value?: number }) => `${String(p.name ?? '').slice(0, labelChars)} ${Math.round(((p.value ?? 0) / total) * 100)}%`}>
          {data.map((d, i) => <Cell key={d.label} fill={PIE_COLORS[i % PIE_COLORS.length]} />)}
        </Pie>
        <Tooltip formatter={(v) => tooltip(Number(v))} />
      </PieChart>
    </ResponsiveContainer>
  );
}

/** A card with a title, an export button while it has something to show, and its body or its empty line. */
export function ChartCard({ title, empty, emptyText, onExport, exportText = 'Export', children }: {
  title: string; empty: boolean; emptyText: string; onExport?: () => void; exportText?: string; children: ReactNode;
}) {
  const action = !empty && onExport && <button type="button" className="btn btn-small" onClick={onExport}>{exportText}</button>;
  return (
    <SectionCard as="div" className="card" headClass="ipdr-toolbar" title={title} actions={action || false}>
      {empty ? <p className="ipdr-hint">{emptyText}</p> : children}
    </SectionCard>
  );
}
