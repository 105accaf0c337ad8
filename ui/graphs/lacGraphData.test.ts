import { describe, expect, it } from 'vitest';
import cytoscape from 'cytoscape';
import type { LacRecord } from '../location';
import type { TowerRecord } from '../location';
import { lacEdgeWidth, lacElementSteps, lacElements, lacNodeSize, lacRenderElements } from './lacGraphData';
import { buildLacGraphData, lacGraphColumnsSteps, lacGraphDataOfColumnsSteps } from './lacGraphColumns';
import { lacGraphByRecords } from './testing/lacGraphByRecords';
import { runSliced, runToEnd } from '../base/slicedWork';

let row = 0;
const rec = (r: Partial<LacRecord>): LacRecord => ({ id: `r${++row}`, sourceFileId: 'f', fileName: 'lac.xlsx', rowIndex: row, ...r }) as LacRecord;
const tower = { id: 't', lac: '1200', ci: '14845', latitude: 23.8, longitude: 90.4, address: 'Kumarpara Haat' } as TowerRecord;
const towers = (lac: unknown, ci: unknown) => (String(lac) === '1200' && String(ci) === '14845' ? tower : undefined);

describe('LAC network graph data', () => {
  it('draws the elements the graph data gives, with hidden nodes, their links and hidden links left out', () => {
    let s = 17;
    const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    const records = Array.from({ length: 400 }, () => rec({
      MSISDN: rand() < 0.1 ? '' : `88017${Math.floor(rand() * 60)}`, IMEI: rand() < 0.2 ? '' : `35${Math.floor(rand() * 50)}`,
      LAC: '1200', CELL_ID: String(14845 + Math.floor(rand() * 4)),
    }));
    const g = buildLacGraphData(records, towers);
    const hiddenNodes = new Set(g.nodes.filter(() => rand() < 0.1).map((n) => n.data.id));
    const hiddenEdges = new Set(g.edges.filter(() => rand() < 0.1).map((e) => e.data.id));
    const looks = { msisdn: ['circle', '#0ea5e9', '#0369a1'], imei: ['square', '#8b5cf6', '#5b21b6'], tower: ['triangle', '#f97316', '#c2410c'] } as const;
    const want = lacElements(g, hiddenNodes, hiddenEdges);
    const got = lacRenderElements(g, hiddenNodes, hiddenEdges);
    expect(got.nodes).toEqual(want.nodes.map(({ data: d }) => ({ id: d.id, label: d.label, size: d.size, shape: looks[d.type][0], color: looks[d.type][1], borderColor: looks[d.type][2] })));
    expect(got.edges).toEqual(want.edges.map(({ data: d }) => ({
      id: d.id, source: d.source, target: d.target, width: d.width, color: d.kind === 'link' ? '#8b5cf6' : '#a8a29e', dashed: d.kind === 'link',
    })));
    expect(got.nodes.length).toBeLessThan(g.nodes.length);
    expect(got.edges.length).toBeLessThan(g.edges.length);
  });

  it('makes the same graph and elements in slices as at once, every record counted once', async () => {
    let s = 5;
    const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    // Not a multiple of the steps' size, with records a step's edge falls on.
    for (const n of [1, 1_023, 1_024, 1_025, 7_777]) {
      const records = Array.from({ length: n }, () => rec({
        MSISDN: rand() < 0.1 ? '' : `88017${Math.floor(rand() * 900)}`, IMEI: rand() < 0.2 ? '' : `35${Math.floor(rand() * 700)}`,
        LAC: rand() < 0.05 ? '' : '1200', CELL_ID: String(14845 + Math.floor(rand() * 4)), DATE_TIME: `07/03/2026 21:${String(Math.floor(rand() * 60)).padStart(2, '0')}:00`,
      }));
      const atOnce = buildLacGraphData(records, towers);
      // Two builds at once, a step each slice: neither leaks into the other.
      const [a, b] = (await Promise.all([
        runSliced(lacGraphColumnsSteps(records, towers), { budgetMs: 0 }),
        runSliced(lacGraphColumnsSteps(records.slice(0, n >> 1), towers), { budgetMs: 0 }),
      ])).map((c) => runToEnd(lacGraphDataOfColumnsSteps(c)));
      expect(a).toEqual(atOnce);
      expect(atOnce).toEqual(lacGraphByRecords(records, towers));
      expect(b).toEqual(buildLacGraphData(records.slice(0, n >> 1), towers));
      const visits = records.filter((r) => r.LAC && r.CELL_ID && r.MSISDN).length;
      expect(a.edges.filter((e) => e.data.kind === 'visit').reduce((t, e) => t + e.data.weight, 0)).toBe(visits);
      const hidden = new Set(atOnce.nodes.filter(() => rand() < 0.05).map((x) => x.data.id));
      expect(await runSliced(lacElementSteps(atOnce, hidden, new Set()), { budgetMs: 0 })).toEqual(lacRenderElements(atOnce, hidden, new Set()));
    }
  });

  it('counts three sightings into weights of 3 with their labels, widths and node sizes', () => {
    const three = [1, 2, 3].map((i) => rec({ MSISDN: '8801711', IMEI: '3567', LAC: '1200', CELL_ID: '14845', DATE_TIME: `07/03/2026 21:0${i}:00` }));
    const g = buildLacGraphData(three, towers);
    expect(g.nodes.map((n) => [n.data.id, n.data.label, n.data.type, n.data.presenceCount])).toEqual([
      ['msisdn:8801711', '8801711', 'msisdn', 3],
      ['imei:3567', '3567', 'imei', 3],
      ['tower:1200-14845', '1200-14845', 'tower', 3],
    ]);
    expect(g.edges.map((e) => [e.data.source, e.data.target, e.data.weight, e.data.label])).toEqual([
      ['msisdn:8801711', 'tower:1200-14845', 3, '3 visits'],
      ['msisdn:8801711', 'imei:3567', 3, '3 links'],
    ]);
    expect(g.nodes[2].data.address).toBe('Kumarpara Haat');
    expect(g.nodes[2].data.lastSeenTimestamp! - g.nodes[2].data.firstSeenTimestamp!).toBe(120_000);
    expect([lacEdgeWidth(3), lacNodeSize(3), lacNodeSize(40), lacNodeSize(1), lacNodeSize(undefined)]).toEqual([1.5, 25, 60, 25, 25]);
  });

  it('keeps a value seen as a number and as a handset as two nodes the graph library accepts', () => {
    const g = buildLacGraphData([rec({ MSISDN: '123456', IMEI: '123456', LAC: '1', CELL_ID: '2' })], () => undefined);
    expect(g.nodes.map((n) => n.data.id)).toEqual(['msisdn:123456', 'imei:123456', 'tower:1-2']);
    expect(g.nodes.map((n) => n.data.label)).toEqual(['123456', '123456', '1-2']);
    const { nodes, edges } = lacElements(g, new Set(), new Set());
    const cy = cytoscape({ headless: true, elements: [...nodes, ...edges] });
    expect(cy.nodes().length).toBe(3);
    expect(cy.edges().length).toBe(2);
    cy.destroy();
  });

  it('skips records without a cell or without both number and handset; a handset alone adds no edge', () => {
    const g = buildLacGraphData(
      [rec({ MSISDN: '1', IMEI: '2', LAC: '1' }), rec({ LAC: '1', CELL_ID: '2' }), rec({ IMEI: '9', LAC: '1', CELL_ID: '2' })],
      () => undefined,
    );
    expect(g.nodes.map((n) => n.data.id)).toEqual(['imei:9', 'tower:1-2']);
    expect(g.edges).toEqual([]);
    expect(g.nodes[1].data.address).toBeUndefined();
  });

  it('drops the visits of a hidden tower and keeps both nodes of a hidden edge', () => {
    const g = buildLacGraphData(
      [rec({ MSISDN: 'a', IMEI: 'h', LAC: '1', CELL_ID: '2' }), rec({ MSISDN: 'b', LAC: '1', CELL_ID: '2' })],
      () => undefined,
    );
    const noTower = lacElements(g, new Set(['tower:1-2']), new Set());
    expect(noTower.edges.map((e) => e.data.kind)).toEqual(['link']);
    const noLink = lacElements(g, new Set(), new Set(['link:msisdn:a->imei:h']));
    expect(noLink.nodes.length).toBe(4);
    expect(noLink.edges.map((e) => e.data.kind)).toEqual(['visit', 'visit']);
  });
});
