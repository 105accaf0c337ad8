// What every account-network canvas does with the pointer: a tooltip over a
// node or edge, Ctrl/Cmd-click to add to or take from the selection, a click on
// a node dims all but its neighbourhood (on the background: undims), a
// context menu on right click that zoom, pan and Escape close, and a new fit
// when the canvas enters or leaves full screen. The statement network and the
// money-flow trace draw with it.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Core, EventObject } from 'cytoscape';

export interface CanvasPoint { x: number; y: number }

export interface NetworkCanvasHandlers<Tip, Menu> {
  /** The tooltip of the node or edge under the pointer, at its rendered position within the canvas box. */
  tipOf: (target: EventObject['target'], at: CanvasPoint, box: DOMRect | undefined) => Tip;
  /** The context menu of the node or edge right-clicked. */
  menuOf: (target: EventObject['target'], at: CanvasPoint, box: DOMRect | undefined) => Menu;
}

export function useNetworkCanvas<Tip, Menu>(handlers: NetworkCanvasHandlers<Tip, Menu>, fullscreen: boolean) {
  const [cy, setCy] = useState<Core | null>(null);
  const [tip, setTip] = useState<Tip | null>(null);
  const [menu, setMenu] = useState<Menu | null>(null);
  const wrap = useRef<HTMLDivElement>(null);
  // Handlers read the view's latest data through this ref; the instance is set up once.
  const live = useRef(handlers);
  live.current = handlers;

  const selectionBefore = useRef<string[]>([]);
  const onReady = useCallback((c: Core) => {
    setCy(c);
    const box = () => wrap.current?.getBoundingClientRect();
    c.on('mouseover', 'node, edge', (e: EventObject) => {
      setTip(live.current.tipOf(e.target, e.renderedPosition ?? { x: 0, y: 0 }, box()));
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
      setMenu(live.current.menuOf(e.target, e.renderedPosition ?? { x: 0, y: 0 }, box()));
    });
    c.on('zoom pan', () => setMenu(null));
  }, []);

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
    if (!cy) return;
    const t = setTimeout(() => {
      cy.resize();
      cy.fit(undefined, 50);
    }, 100);
    return () => clearTimeout(t);
  }, [cy, fullscreen]);

  return { cy, wrap, onReady, tip, setTip, menu, setMenu };
}
