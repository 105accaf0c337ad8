// The LAC network graph over the store's lists reads the fields from the
// columns: the same graph as the record-by-record build, and a 100,000-row
// tower dump's graph made without making its records.
import { describe, expect, it, vi } from 'vitest';
import { runToEnd } from '../base/slicedWork';
import type { TowerRecord } from '../location';
import { lacDumpFiles, lacStoreLists } from '../location/testing/lacDumps';
import { countRowsMade } from '../location/testing/rowsMade';
import { buildLacGraphData, lacGraphColumnsSteps } from './lacGraphColumns';
import { lacGraphByRecords } from './testing/lacGraphByRecords';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const tower = { id: 't', lac: '1200', ci: '14845', latitude: 23.8, longitude: 90.4, address: 'Kumarpara Haat' } as TowerRecord;
const towers = (lac: unknown, ci: unknown) => (String(lac) === '1200' && String(ci) === '14845' ? tower : undefined);

describe('the LAC network graph over the store\'s columns', () => {
  it.each([1, 2, 3])('is the graph the records give (seed %i)', async (seed) => {
    const files = await lacDumpFiles(seed, [400 + seed * 50, 150], 50);
    for (const list of lacStoreLists(files)) {
      const got = buildLacGraphData(list, towers);
      expect(got.nodes.length).toBeGreaterThan(20);
      expect(got).toEqual(lacGraphByRecords([...list], towers));
    }
  });

  it('makes no record of a 100,000-row tower dump', async () => {
    const files = await lacDumpFiles(13, [100_000], 25_000);
    const [list] = lacStoreLists(files);
    const { result, rows } = await countRowsMade(() => runToEnd(lacGraphColumnsSteps(list, towers)));
    expect(result.nodeCount).toBeGreaterThan(20_000);
    expect(rows).toBe(0);
  }, 60_000);
});
