// Pieces every LAC analysis view shares: the no-data gate, the table with
// its sortable heads and pager, stat cards, notices, the place chooser,
// dialogs, date boxes that follow the data and the sliced run of an analysis
// (the LAC look of the ui/base view kit).
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { formatDateTime } from '../base/dateUtils';
import { fileSafeName } from '../base/exportUtils';
import { FrameModal } from '../base/FrameModal';
import { dispatchToast } from '../base/dispatchToast';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { SectionCard } from '../base/SectionCard';
import { SortTable, type SortTableProps, type TableColumn } from '../base/SortTable';
import { NoticeCard, Pager as KitPager, StatTile, viewState } from '../base/viewKit';
import { useLACContext } from './LACContext';
import { lacColumnsOf } from './lacColumns';
import { lacCellsOf } from './lacFilter';
import type { LacDateRange, LacRecord } from './lacRecord';
import { CancelledRun, createTimeSlicer, type TimeSlicer } from './timeSlicer';
import { runToEnd, type Steps } from '../base/slicedWork';
import './lacViews.css';

/** The message a LAC view shows instead of its body, or null when it has data to work on. */
export function useLacGate(): ReactNode | null {
  const { uploadedLACFiles, allLACRecords, isLoading } = useLACContext();
  const noFiles = uploadedLACFiles.length === 0;
  return viewState({
    isLoading: isLoading && (noFiles || allLACRecords.length === 0),
    loadingText: 'Loading LAC data...',
    empty: noFiles ? <LacNotice text="LAC/Cell ডেটা ফাইল আপলোড করুন।" /> : null,
  });
}

export type SortDir = 'asc' | 'desc';
export interface Sort<K extends string> {
  key: K;
  dir: SortDir;
}

/** A click on the current column turns it round; another column starts in `first`. */
export function toggleSort<K extends string>(s: Sort<K>, key: K, first: SortDir): Sort<K> {
  if (s.key === key) return { key, dir: s.dir === 'asc' ? 'desc' : 'asc' };
  return { key, dir: first };
}

export type SortValue = number | string | undefined;

const isMissing = (x: SortValue) => x === undefined || (typeof x === 'number' && Number.isNaN(x));

/** Entries read between two yields of `sortByValueSteps`. */
const SORT_STEP = 16_384;

// The loops over the entries are plain functions over one stretch, called by
// the steps between their yields (the window's engine compiles a loop inside
// a generator far less well).

/** Reads the values of `items[from..to)` into `keys`, each distinct present value into `distinct` once. */
function readValues<T>(items: readonly T[], value: (x: T) => SortValue, keys: SortValue[], rank: Map<SortValue, number>, distinct: SortValue[], from: number, to: number): void {
  for (let i = from; i < to; i++) {
    const k = value(items[i]);
    keys[i] = k;
    if (!isMissing(k) && !rank.has(k)) {
      rank.set(k, 0);
      distinct.push(k);
    }
  }
}

/** The rank of the values `keys[from..to)` (missing ones `missingRank`), counted per rank (rank r at `counts[r + 1]`). */
function rankValues(keys: readonly SortValue[], rank: Map<SortValue, number>, missingRank: number, ranks: Uint32Array, counts: Uint32Array, from: number, to: number): void {
  for (let i = from; i < to; i++) {
    const k = keys[i];
    const at = isMissing(k) ? missingRank : rank.get(k)!;
    ranks[i] = at;
    counts[at + 1]++;
  }
}

/** Places `items[from..to)` in `out` at their rank's next place. */
function placeByRank<T>(items: readonly T[], ranks: Uint32Array, counts: Uint32Array, out: T[], from: number, to: number): void {
  for (let i = from; i < to; i++) out[counts[ranks[i]]++] = items[i];
}

/**
 * Sorts by one value; entries without a value go last in either direction,
 * and entries of equal value keep their order. Each entry's value is read
 * once and only the distinct values are compared, then the entries are
 * placed by their value's rank, so a list of hundreds of thousands of rows
 * over a few thousand times sorts in a few passes. As steps yielding the
 * share done (the sort of the distinct values is one step).
 */
export function* sortByValueSteps<T>(items: readonly T[], value: (x: T) => SortValue, dir: SortDir): Steps<T[]> {
  const sign = dir === 'asc' ? 1 : -1;
  const n = items.length;
  const keys: SortValue[] = new Array(n);
  const rank = new Map<SortValue, number>();
  const distinct: SortValue[] = [];
  for (let at = 0; at < n; at += SORT_STEP) {
    const end = Math.min(n, at + SORT_STEP);
    readValues(items, value, keys, rank, distinct, at, end);
    yield 0.4 * (end / n);
  }
  distinct.sort((x, y) => {
    if (typeof x === 'number' && typeof y === 'number') return sign * (x - y);
    const xs = String(x);
    const ys = String(y);
    return sign * (xs < ys ? -1 : xs > ys ? 1 : 0);
  });
  yield 0.5;
  // Values the comparison calls equal (0 and -0, 5 and "5") share a rank.
  const equal = (x: SortValue, y: SortValue) => (typeof x === 'number' && typeof y === 'number' ? x - y === 0 : String(x) === String(y));
  let r = -1;
  for (let j = 0; j < distinct.length; j++) {
    if (j === 0 || !equal(distinct[j], distinct[j - 1])) r++;
    rank.set(distinct[j], r);
  }
  const missingRank = r + 1;
  const ranks = new Uint32Array(n);
  const counts = new Uint32Array(missingRank + 2);
  for (let at = 0; at < n; at += SORT_STEP) {
    const end = Math.min(n, at + SORT_STEP);
    rankValues(keys, rank, missingRank, ranks, counts, at, end);
    yield 0.5 + 0.3 * (end / n);
  }
  for (let j = 1; j < counts.length; j++) counts[j] += counts[j - 1];
  const out: T[] = new Array(n);
  for (let at = 0; at < n; at += SORT_STEP) {
    const end = Math.min(n, at + SORT_STEP);
    placeByRank(items, ranks, counts, out, at, end);
    yield 0.8 + 0.2 * (end / n);
  }
  return out;
}

/** `sortByValueSteps` at once. */
export function sortByValue<T>(items: readonly T[], value: (x: T) => SortValue, dir: SortDir): T[] {
  return runToEnd(sortByValueSteps(items, value, dir));
}

export const pagesOf = (n: number, size: number) => Math.max(1, Math.ceil(n / size));

export function Pager({ page, pages, onPage, total, unit }: { page: number; pages: number; onPage: (p: number) => void; total?: number; unit?: string }) {
  if (pages <= 1 && total === undefined) return null;
  const label = <span>Page {page} of {pages}{total !== undefined ? ` (Total: ${total} ${unit ?? ''})`.replace(/ \)$/, ')') : ''}</span>;
  return <KitPager className="lacv-pager" page={page} pages={pages} onPage={onPage} label={label} />;
}

/** Paging state that returns to page 1 whenever `resetKey` changes. */
export function usePage(size: number, count: number, resetKey: unknown) {
  const [page, setPage] = useState(1);
  useEffect(() => setPage(1), [resetKey]);
  const pages = pagesOf(count, size);
  const current = Math.min(page, pages);
  return { page: current, pages, setPage, from: (current - 1) * size, to: current * size };
}

export type LacColumn<T, K extends string = string> = TableColumn<T, K>;
type LacTableProps<T, K extends string> = Omit<SortTableProps<T, K>, 'className' | 'wrapClass' | 'sortClass'>;

/** A LAC table of the rows given (a view that pages by itself passes one page). */
export function LacGrid<T, K extends string>(props: LacTableProps<T, K>) {
  return <SortTable className="lacv-table" wrapClass="lacv-table-wrap" sortClass="lacv-sortable" {...props} />;
}

/** A LAC table of one page of `rows` (the whole sorted list) with its pager under it. */
export function LacTable<T, K extends string>({ rows, page, total, unit, ...table }: Omit<LacTableProps<T, K>, 'rows'> & {
  rows: readonly T[];
  page: ReturnType<typeof usePage>;
  /** Adds "(Total: <total> <unit>)" to the pager. */
  total?: number;
  unit?: string;
}) {
  return (
    <>
      <LacGrid rows={rows.slice(page.from, page.to)} {...table} />
      <Pager page={page.page} pages={page.pages} onPage={page.setPage} total={total} unit={unit} />
    </>
  );
}

/** A result card: the heading, its actions (exports) beside it, and the body. */
export function LacSection({ title, actions, children }: { title: ReactNode; actions?: ReactNode; children?: ReactNode }) {
  return <SectionCard className="card" headClass="lacv-section-head" title={title} actions={actions}>{children}</SectionCard>;
}

const STAT_CLASSES = { tile: 'card lacv-stat', label: 'lacv-stat-label', value: 'lacv-stat-value' };

/** A row of stat cards, one per [label, value]. */
export function LacStats({ items, testId }: { items: ReadonlyArray<readonly [string, ReactNode]>; testId?: string }) {
  return (
    <div className="lacv-cards" data-testid={testId}>
      {items.map(([label, value]) => <StatTile key={label} label={label} value={value} classes={STAT_CLASSES} />)}
    </div>
  );
}

/** The card a view shows when there is nothing to list: the notice and a hint under it. */
export function LacNotice({ text, hint }: { text: ReactNode; hint?: ReactNode }) {
  return <NoticeCard className="card lacv-empty" text={text} hint={hint} hintClass="small muted" />;
}

/** A pair of date boxes that take the data's first and last days while both are empty. */
export function useDataDates(range: LacDateRange | null) {
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  useEffect(() => {
    if (range && !from && !to) {
      setFrom(range.min);
      setTo(range.max);
    }
  }, [range, from, to]);
  return { from, to, setFrom, setTo };
}

export type PlaceMode = 'data' | 'custom';
export interface PlaceValue {
  mode: PlaceMode;
  lac: string;
  cell: string;
  customLac: string;
  customCell: string;
}
export const emptyPlace: PlaceValue = { mode: 'data', lac: '', cell: '', customLac: '', customCell: '' };
/** The LAC and cell to match: list choices as they are, typed ones trimmed. */
export const chosenPlace = (p: PlaceValue) =>
  p.mode === 'data' ? { lac: p.lac, cell: p.cell } : { lac: p.customLac.trim(), cell: p.customCell.trim() };

/** The choice between a value of the data and a typed one. */
export function ModeChoice({ mode, onMode }: { mode: PlaceMode; onMode: (mode: PlaceMode) => void }) {
  return (
    <div className="lacv-place-modes">
      <label><input type="radio" checked={mode === 'data'} onChange={() => onMode('data')} /> Select from Data</label>
      <label><input type="radio" checked={mode === 'custom'} onChange={() => onMode('custom')} /> Enter Custom</label>
    </div>
  );
}

export function PlaceChooser({
  value, onChange, lacs, cellsOf, lacPrompt, cellPrompt, cellHint, lacPlaceholder, cellPlaceholder, testId,
}: {
  value: PlaceValue;
  onChange: (v: PlaceValue) => void;
  lacs: readonly string[];
  cellsOf: (lac: string) => readonly string[];
  lacPrompt: string;
  cellPrompt: string;
  cellHint: string;
  lacPlaceholder: string;
  cellPlaceholder: string;
  testId: string;
}) {
  const setMode = (mode: PlaceMode) =>
    onChange(mode === 'data' ? { ...value, mode, customLac: '', customCell: '' } : { ...value, mode, lac: '', cell: '' });
  const cells = value.lac ? cellsOf(value.lac) : [];
  return (
    <div className="lacv-place" data-testid={testId}>
      <ModeChoice mode={value.mode} onMode={setMode} />
      {value.mode === 'data' ? (
        <div className="lacv-fields">
          <label>LAC
            <select value={value.lac} onChange={(e) => onChange({ ...value, lac: e.target.value, cell: '' })} data-testid={`${testId}-lac`}>
              <option value="">{lacPrompt}</option>
              {lacs.map((l) => <option key={l} value={l}>{l}</option>)}
            </select>
          </label>
          <label>Cell ID
            <select value={value.cell} disabled={!value.lac} onChange={(e) => onChange({ ...value, cell: e.target.value })} data-testid={`${testId}-cell`}>
              <option value="">{cellPrompt}</option>
              {cells.map((c) => <option key={c} value={c}>{c}</option>)}
            </select>
          </label>
          {!value.lac && <span className="small muted">{cellHint}</span>}
        </div>
      ) : (
        <div className="lacv-fields">
          <label>LAC<input value={value.customLac} placeholder={lacPlaceholder} onChange={(e) => onChange({ ...value, customLac: e.target.value })} data-testid={`${testId}-custom-lac`} /></label>
          <label>Cell ID<input value={value.customCell} placeholder={cellPlaceholder} onChange={(e) => onChange({ ...value, customCell: e.target.value })} data-testid={`${testId}-custom-cell`} /></label>
        </div>
      )}
    </div>
  );
}

/** A dialog that also closes on Escape. */
export function LacDialog({ title, onClose, children }: { title: string; onClose: () => void; children: ReactNode }) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);
  return (
    <FrameModal title={title} onClose={onClose} wide footer={<button type="button" className="btn" onClick={onClose}>Close</button>}>
      <div className="lacv-dialog">{children}</div>
    </FrameModal>
  );
}

/** Runs an export only when there is something to write; otherwise says so. */
export function guardedExport(count: number, emptyMessage: string, run: () => void | Promise<void>) {
  if (count === 0) {
    dispatchToast(emptyMessage, 'warning');
    return;
  }
  void run();
}

/**
 * One sliced analysis at a time: a new run cancels the one before it, and a
 * cancelled or unmounted run never writes its result.
 */
export function useSlicedRun<T>() {
  const current = useRef<TimeSlicer | null>(null);
  const [running, setRunning] = useState(false);
  useEffect(() => () => current.current?.cancel(), []);
  const run = useCallback(async (work: (slicer: TimeSlicer) => Promise<T>): Promise<{ value: T } | { error: unknown } | null> => {
    current.current?.cancel();
    const slicer = createTimeSlicer();
    current.current = slicer;
    setRunning(true);
    try {
      const value = await work(slicer);
      return slicer.cancelled ? null : { value };
    } catch (error) {
      if (error instanceof CancelledRun || slicer.cancelled) return null;
      return { error };
    } finally {
      if (current.current === slicer) {
        current.current = null;
        setRunning(false);
      }
    }
  }, []);
  return { run, running };
}

type RunOutcome<T> = { value: T } | { error: unknown } | null;

/**
 * The search a view runs on its button, over a runner (`useSlicedRun` on the
 * page, `useWorkerRun` on the worker): it clears the last result, message
 * and failure cause, stops at the check's complaint, and says when the run
 * failed (`failed`, with `log` on the console and the cause in `reason`) or
 * found nothing (`none`).
 */
function useSearchOn<C, T>(
  run: (work: (control: C) => Promise<T>) => Promise<RunOutcome<T>>,
  texts: { log: string; failed: string; none: string },
  isEmpty: (result: T) => boolean,
) {
  const [result, setResult] = useState<T | null>(null);
  const [message, setMessage] = useState('');
  const [reason, setReason] = useState('');
  const search = async (invalid: string | null | undefined, work: (control: C) => Promise<T>, beforeRun?: () => void) => {
    setResult(null);
    setMessage('');
    setReason('');
    if (invalid) {
      setMessage(invalid);
      return;
    }
    beforeRun?.();
    const r = await run(work);
    if (!r) return;
    if ('error' in r) {
      console.error(texts.log, r.error);
      setMessage(texts.failed);
      setReason(failureReason(r.error));
      return;
    }
    setResult(r.value);
    if (isEmpty(r.value)) setMessage(texts.none);
  };
  return { result, message, reason, search };
}

/** A search sliced on the page (`useSearchOn`); none found is an empty list. */
export function useLacSearch<T extends readonly unknown[]>(texts: { log: string; failed: string; none: string }) {
  const { run, running } = useSlicedRun<T>();
  return { ...useSearchOn(run, texts, (r: T) => r.length === 0), running };
}

/** A search on the worker (`useSearchOn`), with the share done while it runs. */
export function useWorkerSearch<T>(texts: { log: string; failed: string; none: string }, isEmpty: (result: T) => boolean) {
  const { run, running, progress } = useWorkerRun<T>();
  return { ...useSearchOn(run, texts, isEmpty), running, progress };
}

/** The warning line of a search: its message, with the failure's cause when there is one. */
export function SearchMessage({ message, reason }: { message: string; reason: string }) {
  if (!message) return null;
  return reason ? <RunFailure message={message} reason={reason} /> : <p className="lacv-warning" role="status">{message}</p>;
}

/** The data's LACs and the cells of one LAC, for a place chooser. */
export function usePlaceLists() {
  const { uploadedLACFiles, allLACRecords, getUniqueLACValues } = useLACContext();
  const lacs = useMemo(() => getUniqueLACValues('LAC'), [getUniqueLACValues]);
  const cellsOf = useCallback((lac: string) => lacCellsOf(uploadedLACFiles, allLACRecords, lac), [uploadedLACFiles, allLACRecords]);
  return { lacs, cellsOf };
}

/** What a worker run is handed: the signal that ends it and the progress callback (share done, 0 to 1). */
export interface WorkerRunControl {
  signal: AbortSignal;
  onProgress: (done: number) => void;
}

/**
 * One worker analysis at a time: a new run ends the one before it (its
 * worker too), an unmounted view ends its run, and a replaced run never
 * writes its result. `progress` is the whole percent done of the current run.
 */
export function useWorkerRun<T>() {
  const current = useRef<AbortController | null>(null);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState(0);
  useEffect(() => () => current.current?.abort(), []);
  const run = useCallback(async (work: (control: WorkerRunControl) => Promise<T>): Promise<{ value: T } | { error: unknown } | null> => {
    current.current?.abort();
    const controller = new AbortController();
    current.current = controller;
    setRunning(true);
    setProgress(0);
    let shown = 0;
    const onProgress = (done: number) => {
      const percent = Math.min(99, Math.floor(done * 100));
      if (percent !== shown && current.current === controller) {
        shown = percent;
        setProgress(percent);
      }
    };
    try {
      const value = await work({ signal: controller.signal, onProgress });
      return controller.signal.aborted ? null : { value };
    } catch (error) {
      if (controller.signal.aborted) return null;
      return { error };
    } finally {
      if (current.current === controller) {
        current.current = null;
        setRunning(false);
      }
    }
  }, []);
  return { run, running, progress };
}

/** The cause of a failed run, for the line under a view's failure message. */
export function failureReason(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error ?? '');
  return text ? `Reason: ${text}` : '';
}

/** The busy notice of a worker run: the view's text and the share done. */
export function RunProgress({ text, progress, testId }: { text: string; progress: number; testId?: string }) {
  return (
    <div className="lacv-progress" data-testid={testId}>
      <LoadingSpinner message={`${text} ${progress}%`} />
      <progress max={100} value={progress} aria-label={text} />
    </div>
  );
}

/** A failure message with its cause under it. */
export function RunFailure({ message, reason }: { message: string; reason: string }) {
  return (
    <div className="lacv-warning" role="alert">
      <p>{message}</p>
      {reason && <p className="small">{reason}</p>}
    </div>
  );
}

/**
 * Reads the record columns of the store's list in slices as soon as a
 * worker view opens, so its first search finds them made. Leaving the view
 * stops the reading where it is; the next view or search goes on from there.
 */
export function usePreparedColumns(records: readonly LacRecord[]) {
  useEffect(() => {
    if (records.length === 0) return;
    const controller = new AbortController();
    lacColumnsOf(records).prepare({ budgetMs: 12, signal: controller.signal }).catch(() => {});
    return () => controller.abort();
  }, [records]);
}

/** Numbers a chooser lists at once; a longer list is narrowed by a filter box. */
export const NUMBER_LIST_LIMIT = 1000;

/** The numbers a chooser shows for a filter text: the first `limit` containing it, with the chosen one kept. */
export function shownNumbers(numbers: readonly string[], filter: string, chosen: string, limit = NUMBER_LIST_LIMIT): string[] {
  if (numbers.length <= limit && !filter) return numbers as string[];
  const out: string[] = [];
  for (const n of numbers) {
    if (filter && !n.includes(filter)) continue;
    out.push(n);
    if (out.length === limit) break;
  }
  if (chosen && !out.includes(chosen)) out.unshift(chosen);
  return out;
}

/**
 * A choice among the data's numbers. A tower dump can hold 150,000 of
 * them, which no list box shows at an acceptable speed, so above
 * `NUMBER_LIST_LIMIT` a filter box narrows the list to the numbers
 * containing the typed text.
 */
export function NumberChooser({
  numbers, value, onChange, disabled, prompt, testId, loadingProgress,
}: {
  /** The numbers, or null while they are read. */
  numbers: readonly string[] | null;
  value: string;
  onChange: (n: string) => void;
  disabled?: boolean;
  prompt: string;
  testId: string;
  loadingProgress: number;
}) {
  const [filter, setFilter] = useState('');
  const typed = filter.trim();
  const shown = useMemo(() => (numbers ? shownNumbers(numbers, typed, value) : []), [numbers, typed, value]);
  const long = numbers !== null && numbers.length > NUMBER_LIST_LIMIT;
  return (
    <span className="lacv-number-filter">
      {long && (
        <input value={filter} placeholder="Type part of the number" aria-label="Filter numbers" onChange={(e) => setFilter(e.target.value)}
          data-testid={`${testId}-filter`} />
      )}
      <select value={value} disabled={disabled || numbers === null} onChange={(e) => onChange(e.target.value)} data-testid={testId}>
        <option value="">{prompt}</option>
        {shown.map((n) => <option key={n} value={n}>{n}</option>)}
      </select>
      {numbers === null && <span className="small muted">{`Reading the numbers... ${loadingProgress}%`}</span>}
      {long && <span className="small muted">{`${shown.length.toLocaleString('en')} of ${numbers.length.toLocaleString('en')} numbers listed; type part of a number to narrow the list.`}</span>}
    </span>
  );
}

/** The data's distinct numbers, read on the worker after the view opens (null until then). */
export function useDataNumbers(records: readonly LacRecord[], read: (records: readonly LacRecord[], control: WorkerRunControl) => Promise<string[]>) {
  const { run, progress } = useWorkerRun<string[]>();
  const [state, setState] = useState<{ of: readonly LacRecord[]; numbers: string[] } | null>(null);
  const [failure, setFailure] = useState('');
  useEffect(() => {
    let live = true;
    setFailure('');
    void run((control) => read(records, control)).then((r) => {
      if (!live || !r) return;
      if ('value' in r) setState({ of: records, numbers: r.value });
      else {
        console.error('Reading the numbers failed:', r.error);
        setFailure(`The numbers could not be read. ${failureReason(r.error)}`);
        setState({ of: records, numbers: [] });
      }
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [records, run]);
  return { numbers: state && state.of === records ? state.numbers : null, progress, failure };
}

/** Results computed from inputs by a sliced analysis, recomputed whenever the inputs change. */
export function useSlicedValue<T>(compute: (slicer: TimeSlicer) => Promise<T>, deps: readonly unknown[]) {
  const { run, running } = useSlicedRun<T>();
  const [state, setState] = useState<{ value?: T; error?: unknown }>({});
  useEffect(() => {
    let live = true;
    void run(compute).then((r) => {
      if (!live || !r) return;
      setState('value' in r ? { value: r.value } : { error: r.error });
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  return { ...state, running };
}

export const fmtTime = (d: Date | undefined) => (d ? formatDateTime(d) : 'N/A');

/** Today's UTC date, yyyy-mm-dd, for export names. */
export const utcDate = () => new Date().toISOString().slice(0, 10);

/** Download names built from typed or imported values: the shared file-safe rule. */
export const fileSafe = fileSafeName;
