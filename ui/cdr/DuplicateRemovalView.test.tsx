// @vitest-environment jsdom
// The view states the rule it applies: the parties and the usage type are part
// of a repeat, so the two sides of one call are no duplicates.
import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { CdrRecord } from './cdrRecord';
import { DuplicateRemovalView } from './DuplicateRemovalView';
import { cdrStoreHarness, quietStoreTests, viewProps } from './testing/storeHarness';

quietStoreTests();

const row = (i: number, r: Partial<CdrRecord>): CdrRecord => ({
  id: `d-${i}`, sourceFileId: 'd', fileName: 'd.xlsx', rowIndex: i + 2,
  START_DTTIME: '2026-03-07 21:57:00', PROVIDER_NAME: 'GP', APARTY: '8801711223344', BPARTY: '8801713667788',
  CALL_DURATION: '65', USAGE_TYPE: 'MOC', NETWORK_TYPE: '2G', MCCSTARTA: '470', MNCSTARTA: '01',
  LACSTARTA: '1200', CISTARTA: '14845', IMEI: '', IMSI: '', ADDRESS: '', ...r,
} as CdrRecord);

describe('duplicate removal texts', () => {
  it('names the parties in its header and in its empty result, where the two sides of one call are not grouped', async () => {
    const h = cdrStoreHarness();
    render(<DuplicateRemovalView {...viewProps} />, { wrapper: h.wrapper });
    // The caller's MOC and the callee's MTC of one call: same time and duration.
    act(() => h.store.addFile({
      id: 'd', name: 'd.xlsx', sourceName: 'Case File 1', headers: [],
      records: [row(0, {}), row(1, { APARTY: '8801713667788', BPARTY: '8801711223344', USAGE_TYPE: 'MTC' })],
    }));
    expect(document.body.textContent).toMatch(/Start Time, Call Duration, A party, B party and usage type/);
    expect(document.body.textContent).not.toMatch(/where Start Time and Call Duration are exactly the same/);
    await act(async () => screen.getByRole('button', { name: 'Scan for Duplicates' }).click());
    await screen.findByText('No Duplicates Found');
    expect(document.body.textContent).toContain('(Start Time, Call Duration, A party, B party and usage type must be identical)');
  });
});
