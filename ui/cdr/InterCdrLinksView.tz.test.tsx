// @vitest-environment jsdom
// Linked numbers are listed a page at a time in each section: on generated
// stores of many shared numbers, each page holds its share of the store's
// links in the store's order, the pages together every link once.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import type { CdrFile } from './cdrFilters';
import type { CdrRecord } from './cdrRecord';
import { InterCdrLinksView } from './InterCdrLinksView';
import { cdrStoreHarness, quietStoreTests, viewProps } from './testing/storeHarness';

quietStoreTests();

const pad = (n: number) => String(n).padStart(2, '0');

/** Three files: `common` numbers called from each, and `other` numbers called from two of them. */
function linkedFiles(common: number, other: number, seed: number): CdrFile[] {
  const random = seededRandom(seed);
  return [0, 1, 2].map((f) => {
    const id = `f${f}`;
    const records: CdrRecord[] = [];
    const call = (b: string) => {
      const i = records.length;
      records.push({
        id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
        START_DTTIME: `2026-03-${pad(2 + Math.floor(random() * 20))} ${pad(Math.floor(random() * 24))}:00:00`, PROVIDER_NAME: 'GP',
        APARTY: `880171100000${f}`, BPARTY: b, CALL_DURATION: '30', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01',
        LACSTARTA: '1200', CISTARTA: '14845', IMEI: '', IMSI: '', ADDRESS: '',
      } as CdrRecord);
    };
    for (let n = 0; n < common; n++) for (let k = 1 + Math.floor(random() * 3); k > 0; k--) call(`88018${String(10_000_000 + n)}`);
    for (let n = 0; n < other; n++) if (n % 3 !== f) call(`88019${String(10_000_000 + n)}`);
    return { id, name: `${id}.xlsx`, sourceName: `S${f}`, headers: [], records };
  });
}

const numbersIn = (section: HTMLElement) => [...section.querySelectorAll('li[data-link]')].map((li) => li.getAttribute('data-link'));

describe('linked numbers listed a page at a time', () => {
  it.each([[120, 75, 1], [30, 51, 2]])('%i common and %i other numbers (seed %i)', async (common, other, seed) => {
    const h = cdrStoreHarness();
    render(<InterCdrLinksView {...viewProps} />, { wrapper: h.wrapper });
    act(() => linkedFiles(common, other, seed).forEach((f) => h.store.addFile(f)));
    await screen.findByText(/Inter-CDR Link Analysis Results/);
    const links = h.store.linkAnalysisResults;
    for (const [name, count, isCommon] of [['common', common, true], ['other', other, false]] as const) {
      const want = links.filter((l) => l.isCommonAcrossAllSelectedFiles === isCommon).map((l) => l.number);
      expect(want).toHaveLength(count);
      const section = document.querySelector<HTMLElement>(`[data-link-section="${name}"]`)!;
      const seen: (string | null)[] = [];
      for (;;) {
        const shown = numbersIn(section);
        expect(shown.length).toBe(Math.min(50, count - seen.length));
        seen.push(...shown);
        const next = within(section).queryByRole('button', { name: 'Next' }) as HTMLButtonElement | null;
        if (!next || next.disabled) break;
        act(() => fireEvent.click(next));
      }
      expect(seen).toEqual(want);
    }
  });
});
