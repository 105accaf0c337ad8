// What every account-network drawing does with the pointer: a tooltip over a
// node or edge, Ctrl/Cmd-click to add to or take from the selection, a click on
// a node dims all but its neighbourhood (on the background: undims), a
// context menu on right click that zoom, pan and Escape close, and a new fit
// when the drawing enters or leaves full screen. The same on the canvas and
// on WebGL; the statement network and the money-flow trace draw with it.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Core, EventObject } from 'cytoscape';
import type { GraphPointer, GraphRendererEvents } from '../graphs';
import type { AccountGraphHandle, ElementData } from './accountGraphHandle';

export interface CanvasPoint { x: number; y: number }

/** The node or edge under the pointer, with its data. */
export interface NetworkTarget {
  kind: 'node' | 'edge';
  id: string;
  data: ElementData;
}

export interface NetworkCanvasHandlers<Tip, Menu> {
  /** The tooltip of the node or edge under the pointer, at its rendered position within the drawing's box. */
  tipOf: (target: NetworkTarget, at: CanvasPoint, box: DOMRect | undefined) => Tip;
  /** The context menu of the node or edge right-clicked. */
  menuOf: (target: NetworkTarget, at: CanvasPoint, box: DOMRect | undefined) => Menu;
}

export function useNetworkCanvas<Tip, Menu>(handlers: NetworkCanvasHandlers<Tip, Menu>, fullscreen: boolean) {
  const [graph, setGraph] = useState<AccountGraphHandle | null>(null);
  const [tip, setTip] = useState<Tip | null>(null);
  const [menu, setMenu] = useState<Menu | null>(null);
  const wrap = useRef<HTMLDivElement>(null);
  // Handlers read the view's latest data through this ref; the instance is set up once.
  const live = useRef(handlers);
  live.current = handlers;
  const graphRef = useRef(graph);
  graphRef.current = graph;
  const box = () => wrap.current?.getBoundingClientRect();

  const selectionBefore = useRef<string[]>([]);
  const onReady = useCallback((c: Core) => {
    const targetOf = (e: EventObject): NetworkTarget => ({ kind: e.target.isNode() ? 'node' : 'edge', id: e.target.id(), data: e.target.data() });
    c.on('mouseover', 'node, edge', (e: EventObject) => {
      setTip(live.current.tipOf(targetOf(e), e.renderedPosition ?? { x: 0, y: 0 }, box()));
    });
    c.on('mouseout', 'node, edge', () => setTip(null));
    c.on('tapstart', () => {
      selectionBefore.current = c.$(':selected').map((el) => el.id());
    });
    c.on('tap', (e: EventObject) => {
      setMenu(null);
      if (e.target === c) {
        setTip(null);
        c.elements().removeClass('dimmed');
        return;
      }
      const oe = e.originalEvent as MouseEvent | undefined;
      if (oe && (oe.ctrlKey || oe.metaKey)) {
        // Toggle one element; the library's own tap would have replaced the selection.
        const keep = new Set(selectionBefore.current);
        const id = e.target.id() as string;
        if (keep.has(id)) keep.delete(id);
        else keep.add(id);
        setTimeout(() => c.batch(() => {
          c.elements().unselect();
          for (const k of keep) c.getElementById(k).select();
        }), 0);
        return;
      }
      if (e.target.isNode()) {
        c.batch(() => {
          c.elements().addClass('dimmed');
          e.target.closedNeighborhood().removeClass('dimmed');
        });
      }
    });
    c.on('cxttap', 'node, edge', (e: EventObject) => {
      setTip(null);
      setMenu(live.current.menuOf(targetOf(e), e.renderedPosition ?? { x: 0, y: 0 }, box()));
    });
    c.on('zoom pan', () => setMenu(null));
  }, []);

  // The same on WebGL, whose renderer has already selected (or toggled) the clicked element.
  const targetOf = (p: GraphPointer): NetworkTarget | null => {
    const data = p.target && graphRef.current?.data(p.target.id);
    return p.target && data ? { ...p.target, data } : null;
  };
  const events: GraphRendererEvents = {
    hover: (p) => {
      const t = targetOf(p);
      setTip(t ? live.current.tipOf(t, p.at, box()) : null);
    },
    tap: (p) => {
      setMenu(null);
      if (!p.target) {
        setTip(null);
        graphRef.current?.dimAround(null);
        return;
      }
      if (!p.toggle && p.target.kind === 'node') graphRef.current?.dimAround(p.target.id);
    },
    context: (p) => {
      const t = targetOf(p);
      if (!t) return;
      setTip(null);
      setMenu(live.current.menuOf(t, p.at, box()));
    },
    viewport: () => setMenu(null),
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setMenu(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // Entering or leaving full screen changes the drawing's size.
  const firstFull = useRef(true);
  useEffect(() => {
    if (firstFull.current) {
      firstFull.current = false;
      return;
    }
    if (!graph) return;
    const t = setTimeout(() => graph.resizeAndFit(50), 100);
    return () => clearTimeout(t);
  }, [graph, fullscreen]);

  return { graph, wrap, drawing: { onReady, events, onGraph: setGraph }, tip, setTip, menu, setMenu };
}
