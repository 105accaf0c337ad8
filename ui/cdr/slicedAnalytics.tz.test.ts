import { describe, expect, it } from 'vitest';
import { computeInterCdrLinks, conversationChainSteps, createCdrAnalytics, interCdrLinkSteps, timeOrderSteps } from './cdrAnalytics';
import { filterCdrRecordsTimed, freshCdrFilterState, type CdrFile } from './cdrFilters';
import type { CdrRecord } from './cdrRecord';
import { runSliced, runToEnd } from '../base/slicedWork';

describe('analyses in slices', () => {
  it('orders by time like a stable sort, unreadable times first', () => {
    let seed = 7;
    const rand = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    for (const n of [0, 1, 31, 33, 1000, 5003]) {
      const times = Float64Array.from({ length: n }, () => (rand() < 0.05 ? NaN : Math.floor(rand() * 50)));
      const key = (i: number) => (Number.isNaN(times[i]) ? -Infinity : times[i]);
      const expected = Array.from({ length: n }, (_, i) => i).sort((a, b) => key(a) - key(b) || a - b);
      expect(Array.from(runToEnd(timeOrderSteps(times)))).toEqual(expected);
    }
  });

  it('gives the store the same links and chains as a run in 1 ms slices', { timeout: 30_000 }, async () => {
    const pad = (x: number) => String(x).padStart(2, '0');
    const files: CdrFile[] = [0, 1, 2].map((f) => ({
      id: `f${f}`, name: `f${f}.xlsx`, sourceName: `S${f}`, headers: [],
      records: Array.from({ length: 600 }, (_, i) => ({
        id: `f${f}-${i}`, sourceFileId: `f${f}`, fileName: `f${f}.xlsx`, rowIndex: i + 2,
        START_DTTIME: `2026-03-${pad(1 + (i % 9))} ${pad(i % 24)}:${pad((i * 7) % 60)}:00`, PROVIDER_NAME: '',
        APARTY: `A${f}`, BPARTY: i % 5 === 0 ? 'SHARED' : `B${i % 40}`, CALL_DURATION: String(i % 300), USAGE_TYPE: i % 2 ? 'MOC' : 'MTC',
        NETWORK_TYPE: '4G', MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '1', CISTARTA: '2', IMEI: '', IMSI: '', ADDRESS: '',
      }) as CdrRecord),
    }));
    const { records, times } = filterCdrRecordsTimed(files, { ...freshCdrFilterState(), selectedFileIds: ['f0', 'f1', 'f2'] }, () => undefined, 0);
    const store = createCdrAnalytics({ records, times, filesToAnalyze: files, lookup: () => undefined, towerCount: 0 });
    const links = await runSliced(interCdrLinkSteps(files, records), { budgetMs: 1 });
    expect(links).toEqual(computeInterCdrLinks(files, records));
    expect(links.find((l) => l.number === 'SHARED')?.isCommonAcrossAllSelectedFiles).toBe(true);
    const chains = await runSliced(conversationChainSteps(records, times), { budgetMs: 1 });
    const strip = (list: typeof chains) => list.map((c) => ({ ...c, id: '' }));
    expect(chains.length).toBeGreaterThan(0);
    expect(strip(chains)).toEqual(strip(store.conversationChainAnalytics));
  });
});
