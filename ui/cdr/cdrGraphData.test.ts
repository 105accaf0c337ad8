import { describe, expect, it, vi } from 'vitest';
import type { CdrRecord } from './cdrRecord';
import { filterCdrRecordsTimed, freshCdrFilterState, type CdrFile } from './cdrFilters';
import { computeCentrality, type GraphMetricsInput } from '../base/graphMetrics';
import { buildCdrGraphData, cdrGraphDataSteps, GRAPH_RECORD_CAP, hubThreshold, pairGraphOf } from './cdrGraphData';
import { graphDataByRecords } from './testing/graphDataByRecords';
import { placedCase } from './testing/placedCase';
import { countRowsMade } from '../base/testing/rowsMade';
import { runToEnd } from '../base/slicedWork';
import { parseDate } from '../base/dateUtils';
import { fieldReader } from './towerEnrichment';
import { layoutCase } from '../graphs/testing/layoutCase';
import { createNodePositionWriter, loadNodePositions, NODE_POSITIONS_KEY, saveNodePositions } from './nodePositions';

let seq = 0;
function file(id: string, rows: Array<Partial<CdrRecord>>, sourceName = ''): CdrFile {
  return {
    id, name: `${id}.xlsx`, sourceName, headers: [],
    records: rows.map((r) => ({
      id: `r${++seq}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: seq,
      START_DTTIME: '2026-03-05 10:00:00', PROVIDER_NAME: 'GP', APARTY: 'A', BPARTY: 'B',
      CALL_DURATION: '90', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01',
      LACSTARTA: '12', CISTARTA: '7', IMEI: '', IMSI: '', ADDRESS: '',
      ...r,
    }) as CdrRecord),
  };
}

function graph(files: CdrFile[], filter = {}, labels = new Map<string, string>()) {
  const f = { ...freshCdrFilterState(), selectedFileIds: files.map((x) => x.id), ...filter };
  const { records, times } = filterCdrRecordsTimed(files, f, () => undefined, 0);
  return buildCdrGraphData(records, times, files, labels);
}

describe('graph data', () => {
  it('gives one edge per usage type and counts directions of calls and SMS', () => {
    const g = graph([file('f1', [{ IMEI: 'n/a' }, { USAGE_TYPE: 'SMSMO', CALL_DURATION: '', IMEI: ' 3567 ' }, { USAGE_TYPE: 'MTC', APARTY: 'C', BPARTY: 'A' }])], {}, new Map([['A', ' Rahim ']]));
    expect(g.graphData.edges.map((e) => [e.data.id, e.data.callCount, e.data.label])).toEqual([
      ['A-B-MOC', 1, '1 MOC, 2 min'],
      ['A-B-SMSMO', 1, '1 SMSMO, 0 min'],
      ['C-A-MTC', 1, '1 MTC, 2 min'],
    ]);
    const a = g.graphData.nodes.find((n) => n.data.id === 'A')!.data;
    expect([a.outgoingCalls, a.incomingCalls, a.callCount, a.totalDuration, a.imei]).toEqual([3, 0, 3, 180, '3567']);
    expect(a.label).toBe('Rahim\nO:3 | I:0');
    expect(g.graphData.nodes.find((n) => n.data.id === 'B')!.data).toMatchObject({ incomingCalls: 2, isAPartyNode: false, label: 'B', associatedTowers: ['12-7'] });
  });

  it('gives the metrics one edge per pair, so degree counts linked numbers', () => {
    // A calls and texts B, B calls A back; A and B each call C once.
    const g = graph([file('f1', [{}, { USAGE_TYPE: 'SMSMO' }, { APARTY: 'B', BPARTY: 'A', USAGE_TYPE: 'MTC' }, { BPARTY: 'C' }, { APARTY: 'B', BPARTY: 'C' }])]).graphData;
    const pairs = pairGraphOf(g);
    const metricsOf = (x: typeof g) => computeCentrality(x as unknown as GraphMetricsInput);
    expect(pairs.edges.map((e) => [e.data.source, e.data.target, e.data.callCount])).toEqual([['A', 'B', 3], ['A', 'C', 1], ['B', 'C', 1]]);
    expect(pairs.nodes).toBe(g.nodes);
    // Linked to two numbers each: the same degree, whatever the kinds of contact.
    expect(metricsOf(pairs).degree).toEqual({ A: 1, B: 1, C: 1 });
    expect(metricsOf(g).degree.A).not.toBe(metricsOf(g).degree.C);
  });

  it('keeps numbers the filter excludes as nodes with zero counts', () => {
    const g = graph([file('f1', [{}, { APARTY: 'N', START_DTTIME: '2026-03-09 10:00:00' }])], { dateTo: '2026-03-06' });
    const n = g.graphData.nodes.find((x) => x.data.id === 'N')!.data;
    expect([n.callCount, n.firstSeenTimestamp]).toEqual([0, undefined]);
    expect(g.graphData.edges.map((e) => e.data.id)).toEqual(['A-B-MOC']);
  });

  it.each([
    [4000, 2, 100],
    [1000, 1, 50],
    [100, 1, 10],
  ])('hub threshold of %i records over %i files is %i', (records, files, expected) => {
    expect(hubThreshold(records, files)).toBe(expected);
  });

  it('marks numbers in several files or above the threshold as hubs; with one file all nodes', () => {
    const f1 = file('f1', [{ BPARTY: 'X' }, ...Array.from({ length: 11 }, () => ({ APARTY: 'BUSY', BPARTY: 'Y' }))], 'Case 1');
    const f2 = file('f2', [{ APARTY: 'Q', BPARTY: 'X' }]);
    const hubs = graph([f1, f2]).graphData.nodes.filter((n) => n.data.isHub).map((n) => n.data.id);
    expect(hubs).toEqual(['X', 'BUSY', 'Y']);
    const x = graph([f1, f2]).graphData.nodes.find((n) => n.data.id === 'X')!.data;
    expect(x.sourceNames).toEqual(['Case 1', 'f2.xlsx']);
    expect(graph([f2]).graphData.nodes.every((n) => n.data.isHub)).toBe(true);
  });

  it('builds edges from the first 50,000 filtered records only', () => {
    const rows = Array.from({ length: GRAPH_RECORD_CAP + 10_000 }, (_, i) => ({ BPARTY: i < GRAPH_RECORD_CAP ? 'B' : 'LATE' }));
    const g = graph([file('f1', rows)]);
    expect(g.isGraphDataTrimmed).toBe(true);
    expect(g.graphData.edges.map((e) => [e.data.id, e.data.callCount])).toEqual([['A-B-MOC', GRAPH_RECORD_CAP]]);
    // Numbers beyond the cap are still nodes.
    expect(g.graphData.nodes.find((n) => n.data.id === 'LATE')!.data.callCount).toBe(0);
  });

  // The build reads the record columns, each distinct text once; the record-by-record build is the reference.
  describe('reads the columns as the records read', () => {
    const sameAsRecords = (files: CdrFile[], filter = {}, labels = new Map<string, string>()) => {
      const f = { ...freshCdrFilterState(), selectedFileIds: files.map((x) => x.id), ...filter };
      const { records, times } = filterCdrRecordsTimed(files, f, () => undefined, 0);
      const want = graphDataByRecords(records, times, files, labels);
      expect(buildCdrGraphData(records, times, files, labels)).toStrictEqual(want);
      // A list the store did not make has its columns read from its records.
      expect(buildCdrGraphData([...records], times, files, labels)).toStrictEqual(want);
      return want.graphData;
    };

    it('on a case-shaped graph of 2,000 numbers in two files, filtered and not', () => {
      const { edges } = layoutCase(2000);
      const rows = (part: number) => edges.filter((_, k) => k % 2 === part).flatMap((e, k) => Array.from({ length: 1 + (k % 3) }, (_, r) => ({
        APARTY: e.source, BPARTY: e.target, START_DTTIME: `2026-03-${String(1 + ((k + r) % 9)).padStart(2, '0')} ${String(k % 24).padStart(2, '0')}:10:00`,
        CALL_DURATION: String((k * 37 + r) % 900), USAGE_TYPE: ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'VOICE'][(k + r) % 5],
        LACSTARTA: String(10 + (k % 7)), CISTARTA: String(100 + ((k * 13 + r) % 11)), IMEI: `35${k % 5}`,
      })));
      const files = [file('c1', rows(0), 'Case 1'), file('c2', rows(1))];
      expect(sameAsRecords(files).edges.length).toBeGreaterThan(2000);
      sameAsRecords(files, { dateFrom: '2026-03-04' }, new Map([['8801711100000', ' Subscriber ']]));
    });

    it('with padded, dashed, blank and odd values', () => {
      const files = [
        file('odd', [
          // The same number padded and not; its IMEI comes from a record whose A party stands unpadded.
          { APARTY: ' 017 ', BPARTY: '018', IMEI: '111' },
          { APARTY: '017', BPARTY: ' 018', IMEI: ' 222 ' },
          { APARTY: '017', BPARTY: '018', IMEI: 'n/a', USAGE_TYPE: ' MOC' },
          // Dashed numbers whose edge ids meet ("1-2-3-MOC") share that edge, as they always did.
          { APARTY: '1-2', BPARTY: '3' },
          { APARTY: '1', BPARTY: '2-3' },
          // Blank parties: no edge, and no node for the other party from this record.
          { APARTY: '019', BPARTY: '   ' },
          { APARTY: '', BPARTY: '020' },
          // Usage, duration and cell values as found in the wild.
          { USAGE_TYPE: 'N/A', CALL_DURATION: '12abc', LACSTARTA: ' 12', CISTARTA: '7' },
          { USAGE_TYPE: 'MOC ', CALL_DURATION: '', LACSTARTA: '', CISTARTA: '7' },
          { USAGE_TYPE: 'smsmo', CALL_DURATION: ' 7', LACSTARTA: 12 as unknown as string, CISTARTA: 7 as unknown as string },
          { USAGE_TYPE: 'MTC', CALL_DURATION: '-5', CISTARTA: undefined as unknown as string },
          { APARTY: 8801 as unknown as string, BPARTY: 'A', IMEI: '333' },
          // Invalid records count for nothing.
          { START_DTTIME: 'not a time', APARTY: '021', BPARTY: '022' },
          { USAGE_TYPE: ' ', APARTY: '023', BPARTY: '024' },
        ]),
        file('other', [{ APARTY: 'B', BPARTY: '017' }, { APARTY: 'A', BPARTY: 'B', USAGE_TYPE: 'SMSMT' }], 'Other'),
      ];
      const g = sameAsRecords(files);
      expect(g.edges.filter((e) => e.data.id === '1-2-3-MOC').map((e) => e.data.callCount)).toEqual([2]);
      expect(g.nodes.find((n) => n.data.id === '017')!.data.imei).toBe('222');
    });

    it('in steps that yield as they go', () => {
      const rows = Array.from({ length: 20_000 }, (_, i) => ({ BPARTY: `B${i % 3000}` }));
      const files = [file('big', rows)];
      const { records, times } = filterCdrRecordsTimed(files, { ...freshCdrFilterState(), selectedFileIds: ['big'] }, () => undefined, 0);
      const steps = cdrGraphDataSteps(records, times, files, new Map());
      let yields = 0;
      let last = 0;
      for (let r = steps.next(); ; r = steps.next()) {
        if (r.done) {
          expect(r.value).toStrictEqual(graphDataByRecords(records, times, files, new Map()));
          break;
        }
        expect(r.value).toBeGreaterThanOrEqual(last);
        last = r.value;
        yields++;
      }
      expect(yields).toBeGreaterThan(5);
    });
  });

  it('is empty without files under analysis', () => {
    expect(buildCdrGraphData([], new Float64Array(0), [], new Map()).graphData).toEqual({ nodes: [], edges: [] });
  });
});

describe('node positions', () => {
  const memory = () => {
    const data = new Map<string, string>();
    return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
  };

  it('round-trips as [id, {x, y}] pairs; a corrupt value gives none and an error line', () => {
    const store = memory();
    saveNodePositions(new Map([['A', { x: 1, y: 2 }]]), store);
    expect(store.data.get(NODE_POSITIONS_KEY)).toBe('[["A",{"x":1,"y":2}]]');
    expect([...loadNodePositions(store)]).toEqual([['A', { x: 1, y: 2 }]]);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    store.setItem(NODE_POSITIONS_KEY, '{broken');
    expect(loadNodePositions(store).size).toBe(0);
    expect(log.mock.calls[0][0]).toBe('Failed to load node positions from localStorage');
    log.mockRestore();
  });

  it('writes once after a burst of moves settles', () => {
    vi.useFakeTimers();
    const write = vi.fn();
    const w = createNodePositionWriter(write, 400);
    for (let i = 0; i < 1000; i++) w.schedule(new Map([['n', { x: i, y: 0 }]]));
    vi.advanceTimersByTime(399);
    expect(write).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(write).toHaveBeenCalledTimes(1);
    expect([...write.mock.calls[0][0]]).toEqual([['n', { x: 999, y: 0 }]]);
    vi.useRealTimers();
  });
});

describe('the link graph over the store\'s placed list', () => {
  it.each([3, 61])('seed %i: the graph of the copies, no placed record made', async (seed) => {
    const c = placedCase(seed, 1_500);
    for (const [list, copies] of [[c.list, c.copies], [c.filtered, c.filteredCopies]] as const) {
      const time = fieldReader(list, 'START_DTTIME');
      const times = Float64Array.from({ length: list.length }, (_, i) => parseDate(time(i))?.getTime() ?? NaN);
      const { result, made } = await countRowsMade(() => runToEnd(cdrGraphDataSteps(list, times, c.files, new Map())));
      expect(made).toBe(0);
      expect(result).toEqual(runToEnd(cdrGraphDataSteps(copies, times, c.files, new Map())));
      expect(result.graphData.edges.length).toBeGreaterThan(0);
    }
  });
});
