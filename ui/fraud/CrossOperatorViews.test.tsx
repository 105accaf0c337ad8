// @vitest-environment jsdom
import { cleanup, configure, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as exportUtils from '../base/exportUtils';
import { CrossOperatorLinkage, MfsAdvancedQueryBuilder, MfsDataQualityChecker, MfsUnifiedDashboard } from './CrossOperatorViews';
import { bkashRow, loadBkash, loadNagad, mountWithStatements, nagadRow } from './testing/statementHarness';

// The pool settles in a moment: allow for a busy machine.
configure({ asyncUtilTimeout: 10_000 });
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});
const props = { currentViewId: 'x', setActiveView: () => {}, navigateToView: () => {} };
const at = new Date(2026, 2, 5, 14, 2);
const load = (stores: Parameters<typeof loadNagad>[0]) => {
  loadNagad(stores, [nagadRow('01711223344', '01819556677', 'DEBIT', 25_000, at), nagadRow('01711223344', '01819556677', 'DEBIT', 25_000, at, { TXN_ID: 'SAME' }),
    nagadRow('01711223344', '01819556677', 'DEBIT', 25_000, at, { TXN_ID: 'SAME', TXN_AMT: undefined })]);
  loadBkash(stores, [bkashRow('8801819556677', '01713667788', 24_000, new Date(2026, 2, 5, 14, 48))]);
};

describe('MFS overview views', { timeout: 30_000 }, () => {
  it('links a number written locally with Nagad and internationally with bKash, and exports the rows', async () => {
    const csv = vi.spyOn(exportUtils, 'downloadCSV').mockImplementation(() => {});
    const { stores } = mountWithStatements(<CrossOperatorLinkage {...props} />);
    expect(screen.getByTestId('fraud-empty').textContent).toContain('কমপক্ষে দুইটি অপারেটরের ডেটা থাকলে');
    load(stores);
    const table = await screen.findByRole('table');
    expect(table.querySelectorAll('tbody tr')).toHaveLength(1);
    expect(table.querySelector('tbody td')!.textContent).toBe('01819556677');
    fireEvent.click(screen.getByRole('button', { name: 'CSV এক্সপোর্ট' }));
    expect(csv.mock.calls[0][0]).toMatch(/^mfs_cross_operator_linkage_\d{4}-\d{2}-\d{2}\.csv$/);
    expect(csv.mock.calls[0][1]).toEqual([['01819556677', 'হ্যাঁ', 'হ্যাঁ', 'না', 3, 1, 0, 4, 2]]);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '3' } });
    expect(screen.getByText('বর্তমান ডেটায় একাধিক অপারেটরে থাকা কোন অ্যাকাউন্ট পাওয়া যায়নি।')).toBeTruthy();
  });

  it('checks quality after the busy state shows, counting the unreadable amount', async () => {
    const { stores } = mountWithStatements(<MfsDataQualityChecker {...props} />);
    load(stores);
    fireEvent.click(await screen.findByRole('button', { name: 'কোয়ালিটি চেক চালান' }));
    expect(screen.getByRole('button', { name: 'চেক করা হচ্ছে...' })).toHaveProperty('disabled', true);
    const issues = await screen.findByTestId('quality-issues');
    expect(issues.textContent).toContain('টাকার পরিমাণ অনুপস্থিত বা পড়া যায়নি');
    // Four rows: one amount error -> 100 - 30/4.
    expect(screen.getByTestId('mfs-quality').textContent).toContain('92.5%');
  });

  it('totals the pool in Bengali digits', async () => {
    const { stores } = mountWithStatements(<MfsUnifiedDashboard {...props} />);
    load(stores);
    const view = await screen.findByTestId('mfs-dashboard');
    expect(view.textContent).toContain('মোট ট্রানজেকশন৪');
    expect(view.textContent).toContain('মোট টাকা (৳)৭৪,০০০');
    expect(view.textContent).toContain('প্রথম ট্রানজেকশন: 05/03/2026');
  });

  it('filters the pool as the fields change; no operator ticked shows all', async () => {
    const { stores } = mountWithStatements(<MfsAdvancedQueryBuilder {...props} />);
    load(stores);
    await screen.findByTestId('mfs-query');
    const count = () => screen.getByTestId('query-count').textContent;
    expect(count()).toBe('ফলাফল: ৪ টি রেকর্ড');
    fireEvent.click(screen.getByRole('checkbox', { name: 'nagad' }));
    await waitFor(() => expect(count()).toBe('ফলাফল: ১ টি রেকর্ড'));
    fireEvent.click(screen.getByRole('checkbox', { name: 'bkash' }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'roket' }));
    await waitFor(() => expect(count()).toBe('ফলাফল: ৪ টি রেকর্ড'));
    fireEvent.change(screen.getByPlaceholderText('প্রেরক/প্রাপক নম্বর'), { target: { value: '3667' } });
    await waitFor(() => expect(count()).toBe('ফলাফল: ১ টি রেকর্ড'));
    expect(screen.getByTestId('query-results').textContent).toContain('8801819556677 → 01713667788');
  });
});
