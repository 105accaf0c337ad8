// The profiler's indexes over the stores' own lists read the searched fields
// by place: on this thread (no worker: a small store, or a failed one) over
// the LAC store's columns, and for the index worker over the CDR store's
// placed list. The profile is the one the records themselves give; the
// records made are the found entity's alone.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { runToEnd } from '../cdr';
import { placedCase } from '../cdr/testing/placedCase';
import { inProcessWorker } from '../base/testing/inProcessWorkers';
import { countRowsMade } from '../base/testing/rowsMade';
import { lacDumpFiles, lacStoreLists } from '../location/testing/lacDumps';
import { lacFieldOf } from '../location';
import type { CdrRecord } from '../cdr';
import { entityProfileSteps, warmEntityIndexSteps, type EntitySources } from './entityProfile';
import { answerProfilerIndex, ProfilerIndexState, type ProfilerIndexRequest } from './profilerIndex';
import { ProfilerIndexSession } from './profilerIndexClient';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const now = new Date('2026-04-01T00:00:00Z');
const NONE: EntitySources = { cdr: [], sms: [], nagad: [], bkash: [], roket: [], lac: [], ipdr: [], voip: [] };
const here = (query: string, s: Partial<EntitySources>) => runToEnd(entityProfileSteps(query, { ...NONE, ...s }, now));

let open: ProfilerIndexSession[] = [];
afterEach(() => {
  for (const s of open) s.close();
  open = [];
});
function session(sources: Partial<EntitySources>) {
  const state = new ProfilerIndexState();
  const start = () => inProcessWorker((m: ProfilerIndexRequest, reply) => answerProfilerIndex(state, m, reply as never));
  const s = new ProfilerIndexSession({ ...NONE, ...sources }, { start: start as unknown as () => Worker });
  open.push(s);
  return s;
}

describe('the profiler\'s index on this thread over the LAC store\'s columns', () => {
  it.each([3, 4, Math.floor(Math.random() * 1e9)])('seed %i: the profile the records give', async (seed) => {
    const files = await lacDumpFiles(seed, [250, 90], 30);
    for (const lac of lacStoreLists(files)) {
      const plain = [...lac];
      const number = plain.find((r) => r.MSISDN?.trim())!.MSISDN!.trim();
      const imei = plain.find((r) => r.IMEI && r.IMEI.trim().length > 3)!.IMEI!.trim();
      for (const query of [number, `0${number.slice(3)}`, number.slice(-6), imei, '01999999999']) {
        // A fresh list: the indexes are kept per list.
        const fresh = lacStoreLists(files)[lacStoreLists(files).findIndex((l) => l.length === lac.length)];
        expect(here(query, { lac: fresh }), query).toEqual(here(query, { lac: plain }));
      }
    }
  });

  it('indexes a 100,000-row dump without making its records, and profiles a number making its own', async () => {
    const files = await lacDumpFiles(19, [100_000], 25_000);
    const [lac] = lacStoreLists(files);
    const numberOf = lacFieldOf(lac, 'MSISDN');
    const number = String(numberOf(500)).trim();
    let own = 0;
    for (let i = 0; i < lac.length; i++) if (String(numberOf(i) ?? '').trim() === number) own++;
    const warm = await countRowsMade(() => runToEnd(warmEntityIndexSteps({ ...NONE, lac })));
    expect(warm.rows).toBe(0);
    const { result, rows } = await countRowsMade(() => here(number, { lac }));
    expect(result!.profile.general.dataSources).toEqual(['LAC']);
    // The found number's records, each the list's (placed) and the file's.
    expect(rows).toBeLessThanOrEqual(2 * own);
  }, 60_000);
});

describe('the index worker\'s columns of the CDR store\'s placed list', () => {
  it.each([4, 61])('seed %i: the profile of the copies, only the matching rows made', async (seed) => {
    const c = placedCase(seed, 1_000);
    for (const [query, named] of [
      ['01711000001', (r: CdrRecord) => [r.APARTY, r.BPARTY].some((v) => String(v).endsWith('1711000001'))],
      ['356000000000002', (r: CdrRecord) => r.IMEI === '356000000000002'],
    ] as const) {
      const { result, made } = await countRowsMade(() => session({ cdr: c.list }).profile(query, { now }));
      expect(result, query).toEqual(here(query, { cdr: c.copies }));
      expect(made, query).toBeLessThanOrEqual(c.copies.filter(named).length);
    }
  });
});

