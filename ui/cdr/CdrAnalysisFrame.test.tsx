// @vitest-environment jsdom
// The frame of the analysis views: the store's no-file notice first, then the
// selector above the progress, the empty notice or the body, never two at once.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { CdrFile } from './cdrFilters';
import type { CdrRecord } from './cdrRecord';
import { CdrAnalysisFrame } from './CdrAnalysisFrame';
import { cdrStoreHarness, quietStoreTests } from './testing/storeHarness';

const harness = cdrStoreHarness();
quietStoreTests();

const file: CdrFile = {
  id: 'f1', name: 'f1.xlsx', sourceName: 'f1', headers: [],
  records: [{ id: 'r1', sourceFileId: 'f1', fileName: 'f1.xlsx', rowIndex: 2, START_DTTIME: '2026-03-01 10:00:00', APARTY: '8801711000001', BPARTY: '8801811000002' } as CdrRecord],
};

const CASES: Array<[string, { files: boolean; value: number[] | null; noFiles: boolean }, string[], string[]]> = [
  ['no files: the upload notice alone', { files: false, value: [1], noFiles: true }, ['Please upload CDR files.'], ['Pick Files', 'body 1', 'Counting... 40%']],
  ['running: the selector above the progress', { files: true, value: null, noFiles: true }, ['Pick Files', 'Counting... 40%'], ['body', 'Nothing Found']],
  ['found nothing: the selector above the empty notice', { files: true, value: [], noFiles: true }, ['Pick Files', 'Nothing Found'], ['body', 'Counting']],
  ['found some: the body', { files: true, value: [1], noFiles: true }, ['Pick Files', 'body 1'], ['Nothing Found', 'Counting']],
  ['without the store check: progress even before a file', { files: false, value: null, noFiles: false }, ['Counting... 40%'], ['Please upload CDR files.']],
];

describe('CdrAnalysisFrame', () => {
  it.each(CASES)('%s', (_name, { files, value, noFiles }, shown, hidden) => {
    const { container } = render(
      <CdrAnalysisFrame
        view="probe"
        loadingText="Counting..."
        noFiles={noFiles ? { text: 'Please upload CDR files.' } : undefined}
        selectorTitle="Pick Files"
        analysis={{ value, progress: 0.4 }}
        // As in the views: the list is empty while the analysis still runs.
        empty={{ when: (value ?? []).length === 0, title: 'Nothing Found', message: 'none' }}
      >
        {(v) => <p>{`body ${v.length}`}</p>}
      </CdrAnalysisFrame>,
      { wrapper: harness.wrapper },
    );
    if (files) act(() => harness.store.addFile(file));
    for (const text of shown) expect(screen.getByText(text, { exact: false })).toBeTruthy();
    for (const text of hidden) expect(screen.queryByText(text, { exact: false })).toBeNull();
    expect(container.querySelector('[data-view="probe"]') !== null).toBe(files || !noFiles);
  });

  it('shows a search term set from outside as a chip whose x clears it', () => {
    render(
      <CdrAnalysisFrame view="probe" loadingText="Counting..." noFiles={{ text: 'Please upload CDR files.' }} analysis={{ value: [1], progress: 1 }}>
        {(v) => <p>{`body ${v.length}`}</p>}
      </CdrAnalysisFrame>,
      { wrapper: harness.wrapper },
    );
    act(() => harness.store.addFile(file));
    expect(screen.queryByText(/^Filtered:/)).toBeNull();
    act(() => harness.store.setFilterState((f) => ({ ...f, searchTerm: '01811000002' })));
    expect(screen.getByText('Filtered: 01811000002')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clear filter 01811000002' }));
    expect(screen.queryByText(/^Filtered:/)).toBeNull();
    expect(harness.store.filterState.searchTerm).toBe('');
  });
});
