// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CdrGraphData, CdrGraphViewState } from '../cdr';
import { buildCdrElements, firstElementOptions } from './cdrGraphElements';
import { elementsAhead, makeElementsAhead, readLinkMode, saveLinkMode, takeLayoutAhead } from './cdrElementsAhead';
import { FORCE_LAYOUT } from './graphLimits';
import { radialPositions } from './graphLayouts';
import type { LayoutMessage } from './layoutOnWorker';
import { layoutCase } from './testing/layoutCase';

/** Graph data of a generated case: `nodes` numbers, one or two usage types per link, a few numbers in a second file. */
function caseGraph(nodes: number, seed: number): CdrGraphData {
  let s = seed;
  const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const g = layoutCase(nodes);
  return {
    nodes: g.nodes.map(({ id, isAPartyNode }) => ({
      data: {
        id, originalId: id, label: id, type: 'phoneNumber' as const, callCount: 1 + Math.floor(rand() * 30), fileIds: ['f1'], sourceNames: ['Case'],
        rawFileNames: rand() < 0.1 ? ['a.xlsx', 'b.xlsx'] : ['a.xlsx'], isHub: isAPartyNode, hidden: false, outgoingCalls: 0, incomingCalls: 0,
        totalDuration: 0, firstSeenTimestamp: 1000, lastSeenTimestamp: 2000, associatedTowers: [], isAPartyNode, imei: undefined,
      },
    })),
    edges: g.edges.flatMap(({ source, target }) => (rand() < 0.3 ? ['MOC', 'SMSMO'] : [rand() < 0.5 ? 'MOC' : 'MTC']).map((usageType) => ({
      data: {
        id: `${source}-${target}-${usageType}`, source, target, usageType, callCount: 1 + Math.floor(rand() * 9), durationSum: Math.floor(rand() * 900),
        label: '', firstCallTimestamp: 1000 + Math.floor(rand() * 500), lastCallTimestamp: 1500 + Math.floor(rand() * 500), rawFileNamesForEdge: ['a.xlsx'],
      },
    }))),
  };
}

const styling = (extra: Partial<CdrGraphViewState> = {}): CdrGraphViewState => ({
  hiddenNodeIds: new Set(), hiddenEdgeIds: new Set(), customNodeLabels: new Map(), customNodeColors: new Map(),
  customNodeBaseIcons: new Map(), customEdgeColors: new Map(), activeGraphLayout: 'cose', nodePositions: new Map(), ...extra,
}) as unknown as CdrGraphViewState;

/** A layout worker that answers a frame of its own, then the settled positions when told (`settle`). */
class FakeWorker {
  static made: FakeWorker[] = [];
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  message: LayoutMessage | null = null;
  ended = false;
  n = 0;
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(message: LayoutMessage) {
    this.message = message;
    this.n = 'packed' in message ? message.packed.coords.length / 2 : 0;
    setTimeout(() => this.send('frame', 1));
  }
  send(kind: 'frame' | 'settled', k: number) {
    const xy = Float64Array.from({ length: 2 * this.n }, (_, i) => k * 1000 + i);
    if (!this.ended) this.onmessage?.({ data: { [kind]: xy } } as MessageEvent);
  }
  terminate() {
    this.ended = true;
  }
}

// The work a test started ahead ends with it.
let ending = new AbortController();
afterEach(() => {
  ending.abort();
  ending = new AbortController();
  localStorage.clear();
  FakeWorker.made = [];
  vi.unstubAllGlobals();
});

describe('first elements made ahead', () => {
  it.each([
    ['one link per pair', 'pair', 6000, 11],
    ['one link per usage type', 'type', 6000, 12],
    ['a case of 20,000 numbers', 'pair', 20000, 13],
  ] as const)('are the elements the view would make at once: %s', async (_case, mode, nodes, seed) => {
    saveLinkMode(mode);
    const graph = caseGraph(nodes, seed);
    const s = styling();
    makeElementsAhead(graph, s, ending.signal);
    const options = firstElementOptions(s, readLinkMode());
    const made = await elementsAhead(graph, options);
    expect(made?.graph).toBe(graph);
    expect(made?.elements).toEqual(buildCdrElements(graph, options));
  });

  it.each([
    ['styling changed since', (s: CdrGraphViewState) => ({ ...firstElementOptions(s, 'pair'), hiddenNodeIds: new Set(['x']) })],
    ['another link mode', (s: CdrGraphViewState) => firstElementOptions(s, 'type')],
  ])('are not taken when the view asks with other options: %s', async (_case, other) => {
    const graph = caseGraph(6000, 5);
    const s = styling();
    makeElementsAhead(graph, s, ending.signal);
    expect(await elementsAhead(graph, other(s))).toBeNull();
    expect(await elementsAhead(graph, firstElementOptions(s, 'pair'))).not.toBeNull();
  });

  it('are none for other graph data, a graph small enough to make at once, or work dropped', async () => {
    const s = styling();
    const options = firstElementOptions(s, 'pair');
    const graph = caseGraph(6000, 7);
    makeElementsAhead(graph, s, ending.signal);
    expect(await elementsAhead(caseGraph(6000, 7), options)).toBeNull();
    const small = caseGraph(200, 7);
    makeElementsAhead(small, s, ending.signal);
    expect(await elementsAhead(small, options)).toBeNull();
    const dropped = caseGraph(6000, 8);
    const stop = new AbortController();
    makeElementsAhead(dropped, s, stop.signal);
    stop.abort();
    expect(await elementsAhead(dropped, options)).toBeNull();
  });
});

describe('the layout started ahead', () => {
  const made = async (graph: CdrGraphData, s: CdrGraphViewState) => (await elementsAhead(graph, firstElementOptions(s, 'pair')))!.elements;

  it('runs the force layout the view would run, on a worker; the view takes it once', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    const graph = caseGraph(6000, 21);
    const s = styling({ nodePositions: new Map([['8801711100000', { x: 1, y: 2 }]]) });
    makeElementsAhead(graph, s, ending.signal);
    const elements = await made(graph, s);
    await vi.waitFor(() => expect(FakeWorker.made[0]?.message).toBeTruthy());
    const w = FakeWorker.made[0];
    expect(w.message!.options).toEqual({ name: FORCE_LAYOUT });
    expect(w.n).toBe(elements.nodes.length);
    expect(takeLayoutAhead(elements, 'circle')).toBeNull();
    await new Promise((r) => setTimeout(r, 5));
    expect(takeLayoutAhead(elements, 'cose')?.latest?.get(elements.nodes[0].data.id)).toEqual({ x: 1000, y: 1001 });
    expect(takeLayoutAhead(elements, 'cose')).toBeNull();
    expect(FakeWorker.made).toHaveLength(1);
  });

  it('hands the frames of a taken layout on, the latest first, and ends with its positions in the order of the elements', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    const graph = caseGraph(6000, 22);
    const s = styling();
    makeElementsAhead(graph, s, ending.signal);
    const elements = await made(graph, s);
    await vi.waitFor(() => expect(FakeWorker.made[0]?.message).toBeTruthy());
    await new Promise((r) => setTimeout(r, 5));
    const taken = takeLayoutAhead(elements, 'cose')!;
    expect(taken.nodes.map((n) => n.id)).toEqual(elements.nodes.map((n) => n.data.id));
    // The seed the view would make of these elements, made ahead with the layout.
    expect(taken.seed).toEqual(radialPositions(elements.nodes.map((n) => n.data), elements.edges.map((e) => e.data)));
    expect(taken.seed?.size).toBe(elements.nodes.length);
    const frames: number[] = [];
    const running = taken.attach((p) => frames.push(p.get(elements.nodes[1].data.id)!.x));
    await vi.waitFor(() => expect(frames).toEqual([1002]));
    FakeWorker.made[0].send('frame', 2);
    FakeWorker.made[0].send('settled', 3);
    const settled = await running.done;
    expect(frames).toEqual([1002, 2002]);
    expect(settled.get(elements.nodes[2].data.id)).toEqual({ x: 3004, y: 3005 });
  });

  it.each([
    ['every number placed already', () => styling(), (g: CdrGraphData) => ({ nodePositions: new Map(g.nodes.map((n) => [n.data.id, { x: 0, y: 0 }])) })],
    ['another layout', () => styling({ activeGraphLayout: 'circle' }), () => ({})],
  ])('starts none: %s', async (_case, base, extra) => {
    vi.stubGlobal('Worker', FakeWorker);
    const graph = caseGraph(6000, 23);
    const s = { ...base(), ...extra(graph) } as CdrGraphViewState;
    makeElementsAhead(graph, s, ending.signal);
    const elements = await made(graph, s);
    await new Promise((r) => setTimeout(r, 50));
    expect(FakeWorker.made).toHaveLength(0);
    expect(takeLayoutAhead(elements, s.activeGraphLayout)).toBeNull();
  });

  it('starts none once the view asked before the layout began (the view runs its own)', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    const graph = caseGraph(6000, 25);
    const s = styling();
    // A clock that runs 100 ms a look: every slice is one step, so the layout's graph takes several to pack.
    let clock = 0;
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 100));
    makeElementsAhead(graph, s, ending.signal);
    const elements = await made(graph, s);
    now.mockRestore();
    // Asked in the turn the elements came: the layout's graph is still being packed.
    expect(takeLayoutAhead(elements, 'cose')).toBeNull();
    await new Promise((r) => setTimeout(r, 100));
    expect(FakeWorker.made).toHaveLength(0);
  });

  it('ends the worker of a layout no view took once its graph goes', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    const graph = caseGraph(6000, 24);
    const s = styling();
    const stop = new AbortController();
    makeElementsAhead(graph, s, stop.signal);
    const elements = await made(graph, s);
    await vi.waitFor(() => expect(FakeWorker.made[0]?.message).toBeTruthy());
    stop.abort();
    expect(FakeWorker.made[0].ended).toBe(true);
    await new Promise((r) => setTimeout(r, 5));
    expect(takeLayoutAhead(elements, 'cose')).toBeNull();
  });
});
