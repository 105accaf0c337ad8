import { describe, expect, it } from 'vitest';
import type { LacRecord } from '../location';
import type { TowerRecord } from '../towers/towerDatabase';
import { seededRandom } from '../base/seededRandom';
import { runSliced, runToEnd } from '../base/slicedWork';
import { lacElements, lacNodeSize } from './lacGraphData';
import { lacGraphByRecords } from './testing/lacGraphByRecords';
import { lacGraphColumnsSteps, lacGraphDataOfColumnsSteps, lacLinkGroupSteps, lacNodeId, lacPointSizes, lacShownLinkSteps } from './lacGraphColumns';

let row = 0;
const rec = (r: Partial<LacRecord>): LacRecord => ({ id: `r${++row}`, sourceFileId: 'f', fileName: 'lac.xlsx', rowIndex: row, ...r }) as LacRecord;
const towers = (lac: unknown, ci: unknown) =>
  String(ci).endsWith('1') ? ({ id: 't', lac: String(lac), ci: String(ci), latitude: 0, longitude: 0, address: `Haat ${String(ci)}` } as TowerRecord) : undefined;

/** Dumps as operators send them: blanks, padding, numbers in two columns, repeated pairs, times bad and good. */
function dump(seed: number, n: number): LacRecord[] {
  const rand = seededRandom(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(rand() * xs.length)];
  return Array.from({ length: n }, () => rec({
    MSISDN: pick(['', ' ', `88017${Math.floor(rand() * 40)}`, ` 88017${Math.floor(rand() * 40)} `, '3512']),
    IMEI: pick(['', `35${Math.floor(rand() * 30)}`, '3512', `35${Math.floor(rand() * 30)}`]),
    LAC: pick(['1200', '1200', ' 1201', '', undefined]) as string,
    CELL_ID: pick(['14845', '14851', 14861, '', null]) as string,
    DATE_TIME: pick(['07/03/2026 10:00:00', `2026-03-0${1 + Math.floor(rand() * 9)} 1${Math.floor(rand() * 9)}:00:00`, 'not a time', '', 20260307101500]) as string,
  }));
}

describe('the LAC network graph as columns', () => {
  it('is the same graph as made record by record, node for node and link for link', async () => {
    for (let seed = 1; seed <= 25; seed++) {
      const records = dump(seed, Math.floor(seededRandom(seed)() * 3000));
      const want = lacGraphByRecords(records, towers);
      const columns = await runSliced(lacGraphColumnsSteps(records, towers), { budgetMs: 1 });
      expect(columns.nodeCount).toBe(want.nodes.length);
      expect(columns.linkCount).toBe(want.edges.length);
      expect(runToEnd(lacGraphDataOfColumnsSteps(columns)), `seed ${seed}`).toEqual(want);
    }
  });

  it('draws and picks what the elements rule draws: hidden nodes left out with every link at them, hidden links left out, visits and links apart', () => {
    for (let seed = 30; seed < 45; seed++) {
      const records = dump(seed, 2000);
      const graph = lacGraphByRecords(records, towers);
      const c = runToEnd(lacGraphColumnsSteps(records, towers));
      const rand = seededRandom(seed);
      const hidden = new Set([...Array(c.nodeCount).keys()].filter(() => rand() < 0.15));
      const hiddenLinks = new Set([...Array(c.linkCount).keys()].filter(() => rand() < 0.1));
      const want = lacElements(graph, new Set([...hidden].map((i) => lacNodeId(c, i))), new Set([...hiddenLinks].map((k) => graph.edges[k].data.id)));
      const [visits, links] = runToEnd(lacLinkGroupSteps(c, hidden, hiddenLinks));
      // The pick links: the same links, each with its index in the columns.
      const shown = runToEnd(lacShownLinkSteps(c, hidden, hiddenLinks));
      expect([...shown.ids].map((k) => graph.edges[k].data.id)).toEqual(want.edges.map((e) => e.data.id));
      for (let n = 0; n < shown.ids.length; n++) expect([shown.ends[2 * n], shown.ends[2 * n + 1]]).toEqual([c.sources[shown.ids[n]], c.targets[shown.ids[n]]]);
      const pairs = (ends: Uint32Array) => Array.from({ length: ends.length / 2 }, (_, k) => `${lacNodeId(c, ends[2 * k])}->${lacNodeId(c, ends[2 * k + 1])}`);
      expect(pairs(visits.ends)).toEqual(want.edges.filter((e) => e.data.kind === 'visit').map((e) => `${e.data.source}->${e.data.target}`));
      expect(pairs(links.ends)).toEqual(want.edges.filter((e) => e.data.kind === 'link').map((e) => `${e.data.source}->${e.data.target}`));
      expect(visits.color).not.toBe(links.color);
      expect([visits.dashed ?? false, links.dashed]).toEqual([false, true]);
      const sizes = lacPointSizes(c, hidden);
      for (let i = 0; i < c.nodeCount; i++) expect(sizes[i]).toBe(hidden.has(i) ? -1 : lacNodeSize(c.presence[i]));
    }
  });

  it('makes nothing of records without a tower or without both number and handset', () => {
    const c = runToEnd(lacGraphColumnsSteps([rec({ MSISDN: '8801', IMEI: '35', LAC: '', CELL_ID: '1' }), rec({ LAC: '1', CELL_ID: '2' })], towers));
    expect([c.nodeCount, c.linkCount]).toEqual([0, 0]);
  });
});
