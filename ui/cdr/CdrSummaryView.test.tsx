// @vitest-environment jsdom
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { CdrRecord } from './cdrRecord';
import type { CdrFile } from './cdrFilters';
import { CdrSummaryView } from './CdrSummaryView';
import { cdrStoreHarness, quietStoreTests, viewProps } from './testing/storeHarness';

const file = (id: string): CdrFile => ({
  id, name: `${id}.xlsx`, sourceName: `Source ${id}`, headers: ['Start Time', 'A Party', 'B Party'],
  records: Array.from({ length: 3 }, (_, i) => ({
    id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
    START_DTTIME: `2026-03-05 10:0${i}:00`, APARTY: `8801711${id === 'f1' ? '000001' : '000002'}`, BPARTY: '8801811000003',
    CALL_DURATION: '60', USAGE_TYPE: 'MOC',
  }) as CdrRecord),
});

quietStoreTests();

describe('CDR summary exports', () => {
  it('name the files the summary covers, not the file tab another view left open', () => {
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    const h = cdrStoreHarness();
    render(<CdrSummaryView {...viewProps} currentViewId="summary" />, { wrapper: h.wrapper });
    act(() => h.store.addFile(file('f1')));
    act(() => h.store.addFile(file('f2')));
    // The data grid's tab on the first file.
    act(() => h.store.setActiveFileTabId('f1'));
    expect(screen.getByText('Summary for: All Uploaded Files (2)')).toBeTruthy();
    fireEvent.click(screen.getByText('Export Key Metrics (CSV)'));
    expect(names).toEqual(['summary_key_metrics_all_selected_files.csv']);
  });
});
