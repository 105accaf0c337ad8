// @vitest-environment jsdom
import { act, render, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LACProvider } from '../location';
import type { CdrRecord } from './cdrRecord';
import type { CdrFile } from './cdrFilters';
import { CDRProvider, useCDRContext, type CdrContextValue } from './CDRContext';
import { setGraphDataAhead, useCdrGraphView, type CdrGraphViewState } from './CdrGraphViewContext';
import { buildCdrGraphData } from './cdrGraphData';
import { filterCdrRecordsTimed, freshCdrFilterState } from './cdrFilters';
import { NODE_POSITIONS_KEY } from './nodePositions';
import { answerGraphMetricsRequest } from '../base/graphMetrics';

const file = (): CdrFile => ({
  id: 'f1', name: 'f1.xlsx', sourceName: 'Case', headers: [],
  records: [
    { id: 'r1', sourceFileId: 'f1', fileName: 'f1.xlsx', rowIndex: 2, START_DTTIME: '2026-03-05 10:00:00', PROVIDER_NAME: 'GP',
      APARTY: 'A', BPARTY: 'B', CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G', MCCSTARTA: '', MNCSTARTA: '',
      LACSTARTA: '', CISTARTA: '', IMEI: 'd1', IMSI: 'i1', ADDRESS: '' } as CdrRecord,
  ],
});

function setup() {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <LACProvider towerLoader={async () => []}>
      <CDRProvider>{children}</CDRProvider>
    </LACProvider>
  );
  // Both stores in one probe; copied by descriptor so the lazy members stay lazy.
  const both = (cdr: CdrContextValue, view: CdrGraphViewState) =>
    Object.defineProperties(Object.defineProperties({}, Object.getOwnPropertyDescriptors(cdr)), Object.getOwnPropertyDescriptors(view)) as
      CdrContextValue & CdrGraphViewState;
  return renderHook(() => both(useCDRContext(), useCdrGraphView()), { wrapper });
}

afterEach(() => {
  setGraphDataAhead(null);
  vi.useRealTimers();
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('CDR graph-view store', () => {
  it('a change of graph style redraws the graph readers only, never a reader of the CDR records', () => {
    let cdr!: CdrContextValue;
    let view!: CdrGraphViewState;
    const renders = { records: 0, graph: 0 };
    function RecordsReader() {
      cdr = useCDRContext();
      renders.records += 1;
      return null;
    }
    function GraphReader() {
      view = useCdrGraphView();
      renders.graph += 1;
      return null;
    }
    render(
      <LACProvider towerLoader={async () => []}>
        <CDRProvider><RecordsReader /><GraphReader /></CDRProvider>
      </LACProvider>,
    );
    act(() => cdr.addFile(file()));
    const seen = { ...renders };
    const value = cdr;
    act(() => view.setCustomNodeColor('A', '#ff0000'));
    act(() => view.hideEdge('A-B-MOC'));
    act(() => view.setCustomNodeLabel('B', 'Karim'));
    act(() => view.setActiveGraphLayout('circle'));
    act(() => view.setTargetNodeForGraphView('A'));
    expect(renders.records).toBe(seen.records);
    expect(cdr).toBe(value);
    expect(renders.graph).toBe(seen.graph + 5);
    expect(view.customNodeColors.get('A')).toBe('#ff0000');
    expect(view.graphData.nodes.find((n) => n.data.id === 'B')?.data.label).toBe('Karim');
    // A change of the records still reaches both.
    act(() => cdr.setFilterState((f) => ({ ...f, searchTerm: 'nothing matches' })));
    expect(renders.records).toBe(seen.records + 1);
    expect(view.graphData.edges).toEqual([]);
  });

  it('makes the graph data ahead once the records rest, the newest only, and tells the graph views with the styling', async () => {
    const told: Array<{ graph: unknown; colors: unknown; stale: boolean }> = [];
    setGraphDataAhead((graph, styling, signal) => told.push({ graph, colors: styling.customNodeColors, stale: signal.aborted }));
    const { result } = setup();
    // Numbers calling one another round a ring: enough records for the build to take several slices.
    const records = Array.from({ length: 3000 }, (_, i) => ({
      ...file().records[0], id: `r${i}`, rowIndex: i + 2, APARTY: `88017${1000 + (i % 700)}`, BPARTY: `88017${1000 + ((i * 7 + 3) % 700)}`,
      USAGE_TYPE: i % 3 ? 'MOC' : 'SMSMO',
    }) as CdrRecord);
    act(() => result.current.addFile({ ...file(), records }));
    // A change before the first build began: only the newest records' graph is made.
    act(() => result.current.setFilterState((f) => ({ ...f, searchTerm: '8801712' })));
    expect(result.current.graphDataReady).toBe(false);
    await vi.waitFor(() => expect(told.length).toBe(1), { timeout: 5000 });
    expect(result.current.graphDataReady).toBe(true);
    const s = result.current;
    expect(told[0]).toEqual({ graph: s.graphData, colors: s.customNodeColors, stale: false });
    expect(told[0].graph).toBe(s.graphData);
    // The graph made ahead is the one made at once from the same records.
    const files = s.filesToAnalyze;
    const { records: kept, times } = filterCdrRecordsTimed(files, { ...freshCdrFilterState(), selectedFileIds: files.map((f) => f.id), searchTerm: '8801712' }, () => undefined, 0);
    expect(s.graphData).toEqual(buildCdrGraphData(kept, times, files, new Map()).graphData);
    expect(s.graphData.edges.length).toBeGreaterThan(100);
  });

  it('shows a hidden edge together with its end nodes; clearing files resets the view but keeps positions', () => {
    vi.useFakeTimers();
    const { result, unmount } = setup();
    act(() => result.current.addFile(file()));
    expect(result.current.graphData.edges.map((e) => e.data.id)).toEqual(['A-B-MOC']);
    expect(result.current.deviceAnalyticsData.map((d) => d.imei)).toEqual(['d1']);
    act(() => {
      result.current.hideNode('A');
      result.current.hideNode('Z');
      result.current.hideEdge('A-B-MOC');
      result.current.setCustomNodeLabel('A', 'Rahim');
      result.current.setActiveGraphLayout('circle');
    });
    expect(result.current.graphData.nodes[0].data.label).toBe('Rahim\nO:1 | I:0');
    act(() => result.current.showAllHiddenEdges());
    expect([...result.current.hiddenNodeIds]).toEqual(['Z']);
    expect(result.current.hiddenEdgeIds.size).toBe(0);

    act(() => {
      result.current.setNodePosition('A', { x: 5, y: 6 });
      result.current.setNodePosition('B', { x: 7, y: 8 });
    });
    expect(localStorage.getItem(NODE_POSITIONS_KEY)).toBeNull();
    act(() => void vi.advanceTimersByTime(1000));
    expect(JSON.parse(localStorage.getItem(NODE_POSITIONS_KEY)!)).toEqual([['A', { x: 5, y: 6 }], ['B', { x: 7, y: 8 }]]);

    act(() => result.current.removeAllCDRFiles());
    expect([result.current.activeGraphLayout, result.current.customNodeLabels.size, result.current.hiddenNodeIds.size]).toEqual(['cose', 0, 0]);
    expect(result.current.nodePositions.size).toBe(2);
    expect(result.current.graphData).toEqual({ nodes: [], edges: [] });
    unmount();

    // A new store (a reload) reads the positions back.
    const again = setup();
    expect([...again.result.current.nodePositions.keys()]).toEqual(['A', 'B']);
  });

  it('stores a settled layout of many nodes in one change and one storage write', () => {
    vi.useFakeTimers();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const { result, unmount } = setup();
    const layout = Array.from({ length: 5000 }, (_, i) => [`n${i}`, { x: i, y: -i }] as const);
    act(() => result.current.setNodePositions(layout));
    act(() => result.current.setNodePositions([['n0', { x: 9, y: 9 }]]));
    act(() => void vi.advanceTimersByTime(1000));
    const writes = setItem.mock.calls.filter(([key]) => key === NODE_POSITIONS_KEY);
    expect(writes).toHaveLength(1);
    expect(result.current.nodePositions.size).toBe(5000);
    expect(result.current.nodePositions.get('n0')).toEqual({ x: 9, y: 9 });
    setItem.mockRestore();
    unmount();
  });

  it('runs the metrics worker only when asked and drops its answer once the graph changes', async () => {
    const started: unknown[] = [];
    // Answers like the module worker; jsdom has none.
    class FakeWorker {
      onmessage: ((e: MessageEvent) => void) | null = null;
      onerror = null;
      constructor(url: URL) {
        started.push(String(url));
      }
      postMessage(data: unknown) {
        setTimeout(() => answerGraphMetricsRequest(structuredClone(data), (r) => this.onmessage?.({ data: r } as MessageEvent)));
      }
      terminate() {}
    }
    vi.stubGlobal('Worker', FakeWorker);
    const { result, unmount } = setup();
    act(() => result.current.addFile(file()));
    expect(result.current.graphMetrics).toBeNull();
    expect(started).toEqual([]);

    let answer: Awaited<ReturnType<typeof result.current.requestGraphMetrics>> | undefined;
    await act(async () => {
      answer = await result.current.requestGraphMetrics();
    });
    expect(started).toHaveLength(1);
    expect(String(started[0])).toMatch(/graphMetricsWorker\.ts\b/);
    expect(answer!.communities.flatMap((c) => c.nodes).sort()).toEqual(['A', 'B']);
    expect(result.current.graphMetrics).toBe(answer);

    act(() => result.current.setCustomNodeLabel('A', 'Rahim'));
    expect(result.current.graphMetrics).toBeNull();
    unmount();
  });

  it('ends the metrics workers of an older request, of a cancelled one and when the store goes', async () => {
    // Workers that never answer, so each request stays open until it is ended.
    const workers: Array<{ terminated: boolean }> = [];
    class SilentWorker {
      onmessage = null;
      onerror = null;
      terminated = false;
      constructor() {
        workers.push(this);
      }
      postMessage() {}
      terminate() {
        this.terminated = true;
      }
    }
    vi.stubGlobal('Worker', SilentWorker);
    const { result, unmount } = setup();
    act(() => result.current.addFile(file()));
    const outcomes: string[] = [];
    const ask = (signal?: AbortSignal) =>
      result.current.requestGraphMetrics(undefined, signal).then(() => 'answered', (e: Error) => e.name);

    const first = ask();
    expect(workers.map((w) => w.terminated)).toEqual([false]);
    const view = new AbortController();
    const second = ask(view.signal);
    outcomes.push(await first);
    expect(workers.map((w) => w.terminated)).toEqual([true, false]);
    view.abort();
    outcomes.push(await second);
    expect(workers.map((w) => w.terminated)).toEqual([true, true]);
    const third = ask();
    unmount();
    outcomes.push(await third);
    expect(workers.map((w) => w.terminated)).toEqual([true, true, true]);
    expect(outcomes).toEqual(['AbortError', 'AbortError', 'AbortError']);
  });
});
