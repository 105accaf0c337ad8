// The VoIP call network: numbers as nodes, calls as edges, laid out as it
// settles, with hiding from a context menu. Drawn on the canvas, or through
// WebGL when the network is large (or the renderer setting asks for it).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { ViewProps } from '../base/viewTypes';
import {
  chooseRenderer, layoutOnWorker, rendererSetting, useGraphRenderer, webglAvailable, drawsLean, layoutAnimatesFor, layoutOnWorkerFor, type GraphRenderer, type GraphRendererEvents,
  type Position,
} from '../graphs';
import { useVoIPContext } from './VoIPContext';
import type { VoipGraphData } from './voipFilters';
import { voipRenderElements } from './voipViewsModel';
import './chatVoip.css';

// Numbers only, so the same options also go to a layout worker.
const COSE = {
  name: 'cose',
  idealEdgeLength: 150,
  nodeOverlap: 20,
  nodeRepulsion: 450_000,
  edgeElasticity: 100,
  gravity: 80,
  numIter: 1000,
  componentSpacing: 100,
  padding: 50,
  randomize: true,
  fit: true,
  animate: true,
  animationDuration: 500,
};

// Above this many elements the drawing moves without its links and labels while panned.

interface Menu {
  x: number;
  y: number;
  target: 'node' | 'edge';
  id: string;
}

export function VoipCallGraph(_props: Partial<ViewProps>) {
  const { voipGraphData } = useVoIPContext();
  if (voipGraphData.nodes.length === 0) {
    return (
      <div className="cv-view">
        <header className="cv-head">
          <h2>VoIP Call Network</h2>
        </header>
        <p className="cv-empty">No VoIP call data available to visualize the network.</p>
      </div>
    );
  }
  return <VoipNetwork graph={voipGraphData} />;
}

const NOTHING_HIDDEN: ReadonlySet<string> = new Set();

function VoipNetwork({ graph }: { graph: VoipGraphData }) {
  const box = useRef<HTMLDivElement>(null);
  const [tip, setTip] = useState<{ x: number; y: number; text: string } | null>(null);
  const [menu, setMenu] = useState<Menu | null>(null);
  const [selectedCount, setSelectedCount] = useState(0);
  // Hidden elements belong to the network they were hidden in: new data starts with nothing hidden.
  const [hiddenIn, setHiddenIn] = useState<{ graph: VoipGraphData; ids: ReadonlySet<string> } | null>(null);
  const hidden = hiddenIn?.graph === graph ? hiddenIn.ids : NOTHING_HIDDEN;
  const [laying, setLaying] = useState(false);
  const elements = useMemo(() => voipRenderElements(graph, hidden), [graph, hidden]);
  const calls = useMemo(() => new Map(graph.nodes.map((n) => [n.data.id, n.data.callCount])), [graph]);

  const size = graph.nodes.length + graph.edges.length;
  const wanted = useMemo(() => chooseRenderer(size, rendererSetting(), webglAvailable()), [size]);
  const lean = drawsLean(size);
  const job = useRef<{ stop: () => void } | null>(null);
  const rendererRef = useRef<GraphRenderer | null>(null);
  const countSelected = () => setTimeout(() => setSelectedCount(rendererRef.current?.selected().length ?? 0), 0);
  const events: GraphRendererEvents = {
    hover: (e) => {
      if (!e.target) setTip(null);
      else if (e.target.kind === 'node') {
        const id = e.target.id;
        setTip({ x: e.at.x + 12, y: e.at.y + 12, text: `Number: ${id}\nCalls: ${calls.get(id) ?? 0}` });
      }
    },
    tap: (e) => {
      if (!e.target) {
        setTip(null);
        setMenu(null);
      }
      countSelected();
    },
    context: (e) => {
      if (!e.target) return;
      setSelectedCount(rendererRef.current?.selected().length ?? 0);
      setMenu({ x: e.at.x, y: e.at.y, target: e.target.kind, id: e.target.id });
    },
    viewport: () => setTip(null),
  };
  const teardown = useCallback(() => job.current?.stop(), []);
  const { renderer, fallback, error } = useGraphRenderer(box, wanted, events, teardown, lean);
  rendererRef.current = renderer;

  const edgesRef = useRef(elements.edges);
  edgesRef.current = elements.edges;
  const runLayout = useCallback(() => {
    if (!renderer) return;
    job.current?.stop();
    job.current = null;
    const positions = renderer.positions();
    if (positions.size === 0) return;
    setLaying(true);
    const mine: { stop: () => void } = { stop: () => {} };
    const settled = () => {
      if (job.current !== mine) return;
      job.current = null;
      setLaying(false);
    };
    job.current = mine;
    if (renderer.layout && !layoutOnWorkerFor(COSE.name, positions.size, true)) {
      // The animated layout runs a few iterations per frame, so the window keeps answering while it settles.
      mine.stop = renderer.layout({ ...COSE, animate: layoutAnimatesFor(positions.size) }, settled).stop;
      return;
    }
    // A large network, or WebGL: the force layout is computed off the window's thread.
    // A large network's ForceAtlas2 frames are drawn as they come, the first one framed.
    let frames = 0;
    const running = layoutOnWorker({
      ...renderer.layoutInput(),
      edges: edgesRef.current.map((e) => ({ source: e.source, target: e.target })),
      options: COSE,
    }, undefined, (p) => {
      if (job.current === mine) renderer.place(p, frames++ === 0, true);
    });
    mine.stop = running.cancel;
    running.done.then((p) => {
      if (job.current === mine) renderer.place(p, true);
      settled();
    }).catch((e: Error) => {
      // A failed layout leaves the nodes where its last frame put them, with their links.
      if (e.message !== 'Layout cancelled' && job.current === mine) renderer.place(renderer.positions(), false);
      settled();
    });
  }, [renderer]);

  // A new network (or a new renderer) is spread on a grid and laid out; hiding keeps the positions.
  const laidOut = useRef<{ graph: VoipGraphData; renderer: GraphRenderer } | null>(null);
  useEffect(() => {
    if (!renderer) return;
    const fresh = laidOut.current?.graph !== graph || laidOut.current.renderer !== renderer;
    const cols = Math.max(1, Math.ceil(Math.sqrt(elements.nodes.length)));
    const at = new Map<string, Position>();
    if (fresh) elements.nodes.forEach((n, i) => at.set(n.id, { x: (i % cols) * 80, y: Math.floor(i / cols) * 80 }));
    // A fresh network is laid out at once: a large one waits for it without its links.
    renderer.draw(elements.nodes, elements.edges, at, fresh);
    setSelectedCount(renderer.selected().length);
    if (fresh) {
      laidOut.current = { graph, renderer };
      setMenu(null);
      setTip(null);
      renderer.fit();
      runLayout();
    }
    // A new layout function alone does not lay the network out again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [renderer, elements]);
  useEffect(() => () => job.current?.stop(), []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setMenu(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const hide = (sel: 'one' | 'selected') => {
    if (!renderer || !menu) return;
    const ids = sel === 'one' ? [menu.id] : renderer.selected();
    setHiddenIn({ graph, ids: new Set([...hidden, ...ids]) });
    setMenu(null);
  };
  const showAll = () => setHiddenIn(null);

  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>VoIP Call Network</h2>
        <button type="button" className="cv-btn" onClick={runLayout} disabled={laying}>
          Re-run Layout
        </button>
        <button type="button" className="cv-btn" onClick={() => renderer?.fit()}>
          Fit to View
        </button>
        {hidden.size > 0 && (
          <button type="button" className="cv-btn" onClick={showAll}>
            Show All
          </button>
        )}
        {laying && <span className="cv-muted">Laying out {graph.nodes.length} numbers...</span>}
      </header>
      {error && <p className="cv-muted" role="status">Error initializing graph. Please refresh the page.</p>}
      {fallback && <p className="cv-muted" role="status">{fallback}</p>}
      <div className="cv-graph" data-testid="voip-graph" data-renderer={renderer?.kind} data-graph-state={laying ? 'laying' : 'idle'}>
        <div ref={box} style={{ position: 'absolute', inset: 0 }} onContextMenu={(e) => e.preventDefault()} />
        {tip && (
          <div className="cv-tooltip" style={{ left: tip.x, top: tip.y }}>
            {tip.text}
          </div>
        )}
        {menu && (
          <div className="cv-menu" style={{ left: menu.x, top: menu.y }} role="menu">
            <button type="button" role="menuitem" onClick={() => hide('one')}>
              {menu.target === 'node' ? 'Hide Node' : 'Hide Edge'}
            </button>
            {selectedCount > 1 && (
              <button type="button" role="menuitem" onClick={() => hide('selected')}>
                Hide Selected ({selectedCount})
              </button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
