// @vitest-environment jsdom
// The chains are listed a page at a time: on a generated file of many pairs,
// each page holds its share of the store's chains, in the store's order, and
// the pages together hold every chain once; a search starts again at page 1.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import type { CdrRecord } from './cdrRecord';
import { ConversationChainsView } from './ConversationChainsView';
import { cdrStoreHarness, quietStoreTests, viewProps } from './testing/storeHarness';

quietStoreTests();

const pad = (n: number) => String(n).padStart(2, '0');

/** `pairs` pairs of the subscriber, each calling twice ten minutes apart, at random hours of one day. */
function chainsFile(pairs: number, seed: number) {
  const random = seededRandom(seed);
  const records: CdrRecord[] = [];
  for (let p = 0; p < pairs; p++) {
    const other = `88018${String(10_000_000 + p)}`;
    const hour = Math.floor(random() * 20);
    const minute = Math.floor(random() * 40);
    for (const [k, usage] of [[0, 'MOC'], [10, 'MTC']] as const) {
      const i = records.length;
      records.push({
        id: `c-${i}`, sourceFileId: 'c', fileName: 'c.xlsx', rowIndex: i + 2,
        START_DTTIME: `2026-03-02 ${pad(hour)}:${pad(minute + k)}:00`, PROVIDER_NAME: 'GP', APARTY: '8801711223344', BPARTY: other,
        CALL_DURATION: '30', USAGE_TYPE: usage, NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01',
        LACSTARTA: '1200', CISTARTA: '14845', IMEI: '', IMSI: '', ADDRESS: '',
      } as CdrRecord);
    }
  }
  return { id: 'c', name: 'c.xlsx', sourceName: 'File 1', headers: [], records };
}

const listedChains = () => [...document.querySelectorAll('li[data-chain]')].map((li) => li.getAttribute('data-chain'));

describe('conversation chains listed a page at a time', () => {
  it.each([[123, 1], [50, 2], [7, 3]])('%i chains (seed %i)', async (pairs, seed) => {
    const h = cdrStoreHarness();
    render(<ConversationChainsView {...viewProps} />, { wrapper: h.wrapper });
    act(() => h.store.addFile(chainsFile(pairs, seed)));
    await screen.findByText(new RegExp(`Found ${pairs} conversation chains`));
    const want = h.store.conversationChainAnalytics.map((c) => c.participants.join('|'));
    expect(want).toHaveLength(pairs);
    const seen: (string | null)[] = [];
    for (let page = 1; ; page++) {
      const shown = listedChains();
      expect(shown.length).toBe(Math.min(50, pairs - seen.length));
      seen.push(...shown);
      const next = screen.queryByRole('button', { name: 'Next' });
      if (pairs <= 50) expect(next).toBeNull();
      if (!next || (next as HTMLButtonElement).disabled) break;
      expect(document.body.textContent).toContain(`page ${page} of ${Math.ceil(pairs / 50)}`);
      act(() => fireEvent.click(next));
    }
    expect(seen).toEqual(want);
    if (pairs > 50) {
      // From the last page, a search lists its matches from their first page.
      const input = screen.getByPlaceholderText('Search by participant number...');
      act(() => fireEvent.change(input, { target: { value: '88018100001' } }));
      expect(listedChains()).toEqual(want.filter((c) => c.includes('88018100001')));
      expect(listedChains().length).toBeGreaterThan(0);
    }
  });
});
