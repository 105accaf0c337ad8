// @vitest-environment jsdom
// The file-store factory: the list views show with and without tab filtering,
// the add hook, and the date bounds the store fills and moves itself (in the
// render that brings the new range, so the files are filtered once).
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useFileStore, type AutoBounds, type FileFilter, type FileStoreConfig } from './useFileStore';
import type { UploadedDataFile } from './uploadedDataFile';

interface Row { id: string; day: string; tag: string }
interface Filter extends FileFilter { tag: string }
type Range = { min: string; max: string };

const file = (id: string, rows: Array<[string, string]>): UploadedDataFile<Row> => ({
  id, name: `${id}.xlsx`, sourceName: id, headers: [],
  records: rows.map(([day, tag], i) => ({ id: `${id}${i}`, day, tag })),
}) as UploadedDataFile<Row>;

const keep = (rows: readonly Row[], f: Filter) =>
  rows.filter((r) => (!f.tag || r.tag === f.tag) && (!f.dateFrom || r.day >= f.dateFrom) && (!f.dateTo || r.day <= f.dateTo));
const keepFiles = (files: readonly UploadedDataFile<Row>[], f: Filter) =>
  files.filter((x) => f.selectedFileIds.length === 0 || f.selectedFileIds.includes(x.id)).flatMap((x) => keep(x.records, f));
const initialFilter = (): Filter => ({ selectedFileIds: [], tag: '' });
const range = (_files: unknown, rows: readonly Row[]): Range | null =>
  rows.length ? { min: rows.map((r) => r.day).sort()[0], max: rows.map((r) => r.day).sort().at(-1)! } : null;
// Moves the bounds it set itself, as the statement stores do.
const fill = (f: Filter, auto: AutoBounds, r: Range | null) => {
  const from = !f.dateFrom || auto.from;
  const to = !f.dateTo || auto.to;
  if ((!from || f.dateFrom === r?.min) && (!to || f.dateTo === r?.max)) return { filter: f, auto };
  return {
    filter: { ...f, dateFrom: from ? r?.min : f.dateFrom, dateTo: to ? r?.max : f.dateTo },
    auto: { from: from ? r != null : false, to: to ? r != null : false },
  };
};

describe('file store', () => {
  const a = file('a', [['2024-01-02', 'x'], ['2024-01-03', 'y']]);
  const b = file('b', [['2024-01-01', 'x']]);

  it.each([
    ['with tab filtering, the active tab shows its own file', true, ['b0']],
    ['without it, the list stays the global one', false, ['a0']],
  ])('%s', (_n, byTab, shown) => {
    const config: FileStoreConfig<Row, Filter> = { initialFilter, filterFiles: keepFiles, ...(byTab ? { filterRecords: keep } : {}) };
    const { result } = renderHook(() => useFileStore(config));
    act(() => { result.current.addFile(a); result.current.addFile(b); });
    act(() => { result.current.setFilterState((f) => ({ ...f, selectedFileIds: ['a'], tag: 'x' })); result.current.setActiveFileTabId('b'); });
    expect(result.current.globallyFilteredRecords.map((r) => r.id)).toEqual(['a0']);
    expect(result.current.filteredRecords.map((r) => r.id)).toEqual(shown);
    expect(result.current.getUniqueValues('tag')).toEqual(['x', 'y']);
  });

  it('runs the add hook once per added file', () => {
    const onAdd = vi.fn();
    const config: FileStoreConfig<Row, Filter> = { initialFilter, filterFiles: keepFiles, onAdd };
    const { result } = renderHook(() => useFileStore(config));
    act(() => { result.current.addFile(a); result.current.addFile(b); });
    expect(onAdd.mock.calls.map(([f]) => f.id)).toEqual(['a', 'b']);
  });

  it('fills the date bounds, moves only the ones it set itself, and forgets them on remove all', () => {
    const config: FileStoreConfig<Row, Filter, Range> = { initialFilter, filterFiles: keepFiles, dates: { range, fill } };
    const { result } = renderHook(() => useFileStore(config));
    act(() => result.current.addFile(a));
    expect(result.current.dateRange).toEqual({ min: '2024-01-02', max: '2024-01-03' });
    expect([result.current.filterState.dateFrom, result.current.filterState.dateTo]).toEqual(['2024-01-02', '2024-01-03']);
    // The user sets the upper bound; a new file's earlier day still moves the lower one.
    act(() => result.current.setFilterState((f) => ({ ...f, dateTo: '2024-01-02' })));
    act(() => result.current.addFile(b));
    expect([result.current.filterState.dateFrom, result.current.filterState.dateTo]).toEqual(['2024-01-01', '2024-01-02']);
    expect(result.current.filteredRecords.map((r) => r.id)).toEqual(['a0', 'b0']);
    act(() => { result.current.setError('bad sheet'); result.current.removeAllFiles(); });
    expect(result.current.filterState).toEqual(initialFilter());
    expect(result.current.error).toBeNull();
    expect(result.current.dateRange).toBeNull();
    act(() => result.current.addFile(b));
    expect([result.current.filterState.dateFrom, result.current.filterState.dateTo]).toEqual(['2024-01-01', '2024-01-01']);
  });

  it('filters each change of files once, with the bounds the new range fills', () => {
    const filterFiles = vi.fn(keepFiles);
    const config: FileStoreConfig<Row, Filter, Range> = { initialFilter, filterFiles, dates: { range, fill } };
    const { result } = renderHook(() => useFileStore(config));
    filterFiles.mockClear();
    act(() => result.current.addFile(a));
    act(() => result.current.addFile(b));
    expect(filterFiles.mock.calls.map(([files, f]) => [files.map((x) => x.id).join(), f.dateFrom, f.dateTo])).toEqual([
      ['a', '2024-01-02', '2024-01-03'],
      ['a,b', '2024-01-01', '2024-01-03'],
    ]);
    expect(result.current.filterState).toBe(filterFiles.mock.calls[1][1]);
  });
});
