import { describe, expect, it } from 'vitest';
import type { LacRecord } from '../location';
import type { TowerRecord } from '../towers/towerDatabase';
import { seededRandom } from '../base/seededRandom';
import { runSliced, runToEnd } from '../base/slicedWork';
import { lacElements, lacNodeSize } from './lacGraphData';
import { lacGraphByRecords } from './testing/lacGraphByRecords';
import { lacGraphColumnsSteps, lacGraphDataOfColumnsSteps, lacLinkGroupSteps, lacNodeId, lacPointSizes, lacSeedSteps, lacShownLinkSteps } from './lacGraphColumns';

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

  it('spreads a dump first with each tower amid its numbers, the towers apart and each handset beside its number', async () => {
    for (let seed = 50; seed < 70; seed++) {
      const rand = seededRandom(seed);
      // Tower dumps: many numbers on a few cells, some seen at two, some handsets shared or seen alone.
      const cells = 1 + Math.floor(rand() * 6);
      const records = Array.from({ length: 200 + Math.floor(rand() * 3000) }, (_, i) => rec({
        MSISDN: rand() < 0.05 ? '' : `88017${Math.floor(rand() * 900)}`,
        IMEI: rand() < 0.3 ? '' : `35${rand() < 0.1 ? 7 : i}`,
        LAC: '1200',
        CELL_ID: String(14845 + Math.floor(rand() * cells)),
      }));
      const c = runToEnd(lacGraphColumnsSteps(records, towers));
      const xy = await runSliced(lacSeedSteps(c, 60), { budgetMs: 1 });
      expect(runToEnd(lacSeedSteps(c, 60))).toEqual(xy);
      const at = (i: number) => ({ x: xy[2 * i], y: xy[2 * i + 1] });
      const dist = (a: number, b: number) => Math.hypot(xy[2 * a] - xy[2 * b], xy[2 * a + 1] - xy[2 * b + 1]);
      for (let i = 0; i < c.nodeCount; i++) expect(Number.isFinite(at(i).x) && Number.isFinite(at(i).y)).toBe(true);
      // Each number's first tower and each handset's first number, from the links in their order.
      const first = new Map<number, number>();
      for (let k = 0; k < c.linkCount; k++) {
        const [s, t] = [c.sources[k], c.targets[k]];
        const [who, of] = c.kinds[k] === 0 ? [s, t] : [t, s];
        if (!first.has(who)) first.set(who, of);
      }
      // The numbers of a tower lie on a disc about it; no two towers' discs meet.
      const reach = new Map<number, number>();
      for (const [who, tower] of first) if (c.types[who] === 0) reach.set(tower, Math.max(reach.get(tower) ?? 0, dist(who, tower)));
      const towerNodes = [...reach.keys()];
      for (const a of towerNodes) for (const b of towerNodes) if (a < b) expect(dist(a, b)).toBeGreaterThan(reach.get(a)! + reach.get(b)!);
      // The disc holds its numbers about 60 units apart: no wider than their count needs.
      for (const [tower, r] of reach) {
        const members = [...first].filter(([who, t]) => t === tower && c.types[who] === 0).length;
        expect(r).toBeLessThanOrEqual(60 * Math.sqrt(members + 1));
      }
      for (const [who, number] of first) if (c.types[who] === 1) expect(dist(who, number)).toBeLessThan(30);
      // No two numbers or towers in one place.
      const places = new Set<string>();
      for (let i = 0; i < c.nodeCount; i++) if (c.types[i] !== 1 || !first.has(i)) places.add(`${at(i).x},${at(i).y}`);
      expect(places.size).toBe([...Array(c.nodeCount).keys()].filter((i) => c.types[i] !== 1 || !first.has(i)).length);
    }
  });
});
