// The profiler's index over the LAC store's lists reads the numbers and
// handsets from the columns: a search through the index worker gives the
// profile the search on this thread gives, and on a 100,000-row tower dump
// reading the LAC columns for the worker makes no record (only the found
// number's records are made for its profile).
import { afterEach, describe, expect, it, vi } from 'vitest';
import { runToEnd } from '../cdr';
import { inProcessWorker } from '../base/testing/inProcessWorkers';
import { lacDumpFiles, lacStoreLists } from '../location/testing/lacDumps';
import { countRowsMade } from '../location/testing/rowsMade';
import type { LacRecord } from '../location';
import { entityProfileSteps, type EntitySources } from './entityProfile';
import { answerProfilerIndex, ProfilerIndexState, type ProfilerIndexRequest } from './profilerIndex';
import { ProfilerIndexSession } from './profilerIndexClient';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const now = new Date('2026-04-01T00:00:00Z');
const sourcesOf = (lac: readonly LacRecord[]): EntitySources => ({ cdr: [], sms: [], nagad: [], bkash: [], roket: [], lac, ipdr: [], voip: [] });
let open: ProfilerIndexSession[] = [];
afterEach(() => {
  for (const s of open) s.close();
  open = [];
});
function session(sources: EntitySources) {
  const state = new ProfilerIndexState();
  const start = () => inProcessWorker((m: ProfilerIndexRequest, reply) => answerProfilerIndex(state, m, reply as never));
  const s = new ProfilerIndexSession(sources, { start: start as unknown as () => Worker });
  open.push(s);
  return s;
}

describe('the profiler over the LAC store\'s columns', () => {
  it.each([1, 2])('finds what the search on this thread finds (seed %i)', async (seed) => {
    const files = await lacDumpFiles(seed + 40, [300, 120], 30);
    for (const lac of lacStoreLists(files)) {
      const plain = [...lac];
      const number = plain.find((r) => r.MSISDN)!.MSISDN!;
      const imei = plain.find((r) => r.IMEI && r.IMEI.length > 3)!.IMEI!;
      for (const query of [number, `0${number.slice(3)}`, number.slice(-6), imei, '01999999999']) {
        const expected = runToEnd(entityProfileSteps(query, sourcesOf(plain), now));
        const got = await session(sourcesOf(lac)).profile(query, { now });
        expect(got).toEqual(expected);
      }
    }
  });

  it('reads a 100,000-row dump for the worker without making its records', async () => {
    const files = await lacDumpFiles(17, [100_000], 25_000);
    const [lac] = lacStoreLists(files);
    const number = lac[500].MSISDN!;
    const own = [...Array(lac.length).keys()].filter((i) => lac[i].MSISDN === number).length;
    const s = session(sourcesOf(lac));
    const { result, rows } = await countRowsMade(() => s.profile(number, { now }));
    expect(result!.profile.general.dataSources).toEqual(['LAC']);
    // The found number's records, each the list's (placed) and the file's.
    expect(rows).toBeLessThanOrEqual(2 * own);
  }, 60_000);
});
