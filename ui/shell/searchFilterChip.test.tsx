// @vitest-environment jsdom
// Opening a global-search match in the bKash grid sets the bKash search term;
// every view whose figures it narrows shows it as "Filtered: <term>" with a
// button that clears it, and clearing it brings the sample case's pooled
// figures back (57 transfers, Tk 1,53,250).
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { Suspense, useEffect, useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  parseBkashExcelFile, parseNagadExcelFile, useBkashContext, useNagadContext,
  type BkashContextValue, type BkashRecord, type NagadContextValue, type NagadRecord,
} from '../mobile_money';
import { RecordStores } from '../suspects/testing/RecordStores';
import { useOpenSearchHit } from './openSearchHit';
import { resolveView } from './viewComponents';
import type { SearchHit } from './globalSearch';

configure({ asyncUtilTimeout: 15_000 });
afterEach(cleanup);

const top = resolve(__dirname, '..', '..');
const samples = join(top, 'samples', 'mobile_money');
const sample = (name: string) => new File([readFileSync(join(samples, name))], name);
const FOURTH = '01911000777';

let nagad: NagadRecord[] = [];
let karim: BkashRecord[] = [];
let jamal: BkashRecord[] = [];

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  if (!existsSync(join(top, 'samples', 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  nagad = (await parseNagadExcelFile(sample('Nagad_Statement_01711223344.xlsx'))).records;
  karim = (await parseBkashExcelFile(sample('bKash_Statement_01819556677.xlsx'))).records;
  jamal = (await parseBkashExcelFile(sample('bKash_Statement_01713667788.xlsx'))).records;
}, 60_000);

interface Handles {
  nagad: NagadContextValue;
  bkash: BkashContextValue;
  open: (hit: SearchHit, query: string) => void;
  show: (viewId: string) => void;
}

function Frame({ grab }: { grab: (h: Handles) => void }) {
  const nagadStore = useNagadContext();
  const bkashStore = useBkashContext();
  const [viewId, setViewId] = useState('mfsUnifiedDashboard');
  const open = useOpenSearchHit(setViewId);
  useEffect(() => grab({ nagad: nagadStore, bkash: bkashStore, open, show: setViewId }));
  const view = resolveView(viewId);
  if (view.kind !== 'view') return <p>{`no view ${viewId}`}</p>;
  const View = view.component;
  return (
    <main data-view-id={viewId}>
      <Suspense fallback={<p>loading</p>}>
        <View currentViewId={viewId} setActiveView={setViewId} navigateToView={setViewId} />
      </Suspense>
    </main>
  );
}

const withFile = <R extends { sourceFileId: string }>(rs: R[], id: string) => rs.map((r) => ({ ...r, sourceFileId: id }));

describe('a filter set by opening a search match', { timeout: 60_000 }, () => {
  it('shows on the bKash grid, the bKash dashboard, the unified dashboard and the fraud hub, and its x restores the figures', async () => {
    let h!: Handles;
    render(<RecordStores><Frame grab={(x) => { h = x; }} /></RecordStores>);
    await waitFor(() => expect(h).toBeDefined());
    act(() => h.nagad.addNagadFile({ id: 'n', name: 'nagad.xlsx', sourceName: 'Nagad 1', headers: [], records: withFile(nagad, 'n') }));
    act(() => h.bkash.addBkashFile({ id: 'k', name: 'karim.xlsx', sourceName: 'bKash 1', headers: [], records: withFile(karim, 'k') }));
    act(() => h.bkash.addBkashFile({ id: 'j', name: 'jamal.xlsx', sourceName: 'bKash 2', headers: [], records: withFile(jamal, 'j') }));
    const unified = async () => (await screen.findByTestId('mfs-dashboard')).textContent ?? '';
    await waitFor(async () => expect(await unified()).toMatch(/মোট ট্রানজেকশন৫৭মোট টাকা \(৳\)১,৫৩,২৫০/));
    expect(screen.queryByText(/^Filtered:/)).toBeNull();

    // The match: the bKash row of the last hop, to the fourth number.
    const record = h.bkash.allBkashRecords.find((r) => r.receiver === FOURTH)!;
    const hit: SearchHit = { source: 'bKash', index: 0, record, fields: [], field: 'receiver', value: FOURTH } as unknown as SearchHit;
    act(() => h.open(hit, FOURTH));
    await screen.findByTestId('bkash-data-grid');
    const chip = () => screen.getByText(`Filtered: ${FOURTH}`);
    await waitFor(() => expect(chip()).toBeTruthy());

    for (const id of ['bkashTransactionDashboard', 'mfsUnifiedDashboard', 'bkashFraudHub', 'mfsCrossOperatorLinkage', 'mfsAdvancedQueryBuilder']) {
      act(() => h.show(id));
      await waitFor(() => expect(document.querySelector(`main[data-view-id=${id}]`)).toBeTruthy());
      await waitFor(() => expect(chip()).toBeTruthy());
    }
    act(() => h.show('mfsUnifiedDashboard'));
    await waitFor(async () => expect(await unified()).not.toMatch(/মোট ট্রানজেকশন৫৭/));

    fireEvent.click(screen.getByRole('button', { name: `Clear filter ${FOURTH} (bKash)` }));
    await waitFor(async () => expect(await unified()).toMatch(/মোট ট্রানজেকশন৫৭মোট টাকা \(৳\)১,৫৩,২৫০/));
    expect(screen.queryByText(/^Filtered:/)).toBeNull();
    expect(h.bkash.bkashFilterState.searchTerm).toBe('');
  });

  it('counts the transfer in both bKash statements once in every money view, and each says so', async () => {
    let h!: Handles;
    render(<RecordStores><Frame grab={(x) => { h = x; }} /></RecordStores>);
    await waitFor(() => expect(h).toBeDefined());
    act(() => h.nagad.addNagadFile({ id: 'n', name: 'nagad.xlsx', sourceName: 'Nagad 1', headers: [], records: withFile(nagad, 'n') }));
    act(() => h.bkash.addBkashFile({ id: 'k', name: 'karim.xlsx', sourceName: 'bKash 1', headers: [], records: withFile(karim, 'k') }));
    act(() => h.bkash.addBkashFile({ id: 'j', name: 'jamal.xlsx', sourceName: 'bKash 2', headers: [], records: withFile(jamal, 'j') }));
    const text = async (id: string, testId: string) => {
      act(() => h.show(id));
      return (await screen.findByTestId(testId)).textContent ?? '';
    };
    await waitFor(async () => expect(await text('mfsUnifiedDashboard', 'mfs-dashboard')).toContain('মোট ট্রানজেকশন৫৭'));
    expect(await text('mfsUnifiedDashboard', 'mfs-dashboard')).toContain('নগদ২৬বিকাশ৩১');
    expect(screen.getByTestId('transfer-count-note').textContent).toBe('৫৮টি স্টেটমেন্ট সারি থেকে ৫৭টি লেনদেন: দুই পক্ষের স্টেটমেন্টে থাকা একই লেনদেন একবার গোনা হয় (১টি)।');
    const linkage = await text('mfsCrossOperatorLinkage', 'mfs-linkage');
    expect(linkage).toContain('নগদ ট্রানজেকশন26বিকাশ ট্রানজেকশন31');
    expect(screen.getByTestId('transfer-count-note').textContent).toBe('58টি স্টেটমেন্ট সারি থেকে 57টি লেনদেন: দুই পক্ষের স্টেটমেন্টে থাকা একই লেনদেন একবার গোনা হয় (1টি)।');
    await waitFor(async () => expect(await text('bkashFraudHub', 'fraud-hub')).toContain('মোট 57 ট্রানজেকশন'));
    expect(screen.getByTestId('transfer-count-note').textContent).toContain('58টি স্টেটমেন্ট সারি থেকে 57টি লেনদেন');
    expect(await text('mfsAdvancedQueryBuilder', 'mfs-query')).toContain('ফলাফল: ৫৭ টি রেকর্ড');
    expect(screen.getByTestId('transfer-count-note').textContent).toContain('৫৮টি স্টেটমেন্ট সারি থেকে ৫৭টি লেনদেন');
  });
});
