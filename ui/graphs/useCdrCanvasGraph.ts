// The call network on the canvas: the Cytoscape instance with its events,
// A-party groups that move with their A-party node, performance mode's
// thinning by the zoom, the rebuild that writes only what changed, the marks
// of the path and highlight tools, and Ctrl/Cmd + wheel resizing a node. The
// pointer reaches the view as the graph renderer's events, as on WebGL.
import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject, type RefObject } from 'react';
import type { Core, ElementDefinition, EventObject, NodeSingular, StylesheetJson } from 'cytoscape';
import {
  cdrGraphStyle, DEFAULT_NODE_SIZE, MAX_NODE_SIZE, MIN_NODE_SIZE, performanceLevelAt, type DrawnElements, type PerformanceLevel,
} from './cdrGraphElements';
import type { evaluateHighlight, PathResult } from './graphTools';
import { aPartyGroups, radialPositions, type Position } from './graphLayouts';
import type { GraphPointer, GraphRendererEvents } from './graphRenderer';
import type { CdrGraphSource } from './useCdrGraphSource';
import { useCdrGraphLayout } from './useCdrGraphLayout';
import { edgeSignature, nodeSignature } from './cdrGraphSignatures';
import { addInBatches, isLive, useCytoscape } from './useCytoscape';

const PERF_BATCH = 500;
const PERF_BATCH_MS = 50;
const PERF_MIN_ELEMENTS = 1000;

export function useCdrCanvasGraph(o: {
  container: RefObject<HTMLDivElement | null>;
  /** The view's box: the resizing wheel is caught there, before the library zooms. */
  wrapper: RefObject<HTMLDivElement | null>;
  enabled: boolean;
  srcRef: RefObject<CdrGraphSource>;
  elements: DrawnElements;
  isLoading: boolean;
  /** A large graph pans and zooms on a snapshot, without its edges. */
  large: boolean;
  perfMode: boolean;
  onPerfLevel: (level: PerformanceLevel) => void;
  path: PathResult | null;
  highlight: ReturnType<typeof evaluateHighlight> | null;
  /** Sizes set with the wheel, kept by the view across rebuilds. */
  nodeSizes: MutableRefObject<Map<string, number>>;
  events: GraphRendererEvents;
  showStatus: (text: string, ms?: number) => void;
}) {
  const { container, wrapper, srcRef, elements, large, perfMode, onPerfLevel, path, highlight, nodeSizes, showStatus } = o;
  const eventsRef = useRef(o.events);
  eventsRef.current = o.events;
  const lastNodeCount = useRef(-1);
  const cancelBatches = useRef<(() => void) | null>(null);
  const groups = useRef(new Map<string, string[]>());
  const hovered = useRef<string | null>(null);
  const selectionBefore = useRef<string[]>([]);
  const [building, setBuilding] = useState(true);

  const { runLayout, stopLayout, busyLayout, layoutRan } = useCdrGraphLayout(srcRef);

  const setup = useCallback((cy: Core) => {
    const pointer = (e: EventObject): GraphPointer => {
      const oe = e.originalEvent as MouseEvent | undefined;
      return {
        target: e.target === cy ? null : { kind: e.target.isNode() ? 'node' : 'edge', id: e.target.id() },
        at: e.renderedPosition ?? { x: 0, y: 0 },
        toggle: Boolean(oe && (oe.ctrlKey || oe.metaKey)),
      };
    };
    cy.on('tapstart', () => {
      selectionBefore.current = cy.$(':selected').map((e) => e.id());
    });
    cy.on('tap', (e) => {
      const p = pointer(e);
      if (p.target && p.toggle) {
        const before = new Set(selectionBefore.current);
        const id = p.target.id;
        if (before.has(id)) before.delete(id);
        else before.add(id);
        // After the library's own tap handling, which selects the tapped element alone.
        setTimeout(() => {
          if (!isLive(cy)) return;
          cy.batch(() => {
            cy.elements().unselect();
            for (const x of before) cy.getElementById(x).select();
          });
        }, 0);
      }
      eventsRef.current.tap?.(p);
    });
    cy.on('cxttap', (e) => eventsRef.current.context?.(pointer(e)));
    cy.on('zoom pan', () => eventsRef.current.viewport?.());
    cy.on('mouseover', 'node, edge', (e) => {
      if (e.target.isNode()) hovered.current = e.target.id();
      eventsRef.current.hover?.(pointer(e));
    });
    cy.on('mouseout', 'node, edge', (e) => {
      if (e.target.isNode() && hovered.current === e.target.id()) hovered.current = null;
      eventsRef.current.hover?.({ ...pointer(e), target: null });
    });
    // A-party groups move with their A-party node and are stored on release.
    let drag: { id: string; start: Position; members: Array<[NodeSingular, Position]> } | null = null;
    cy.on('grab', 'node', (e) => {
      const n = e.target as NodeSingular;
      const members = (groups.current.get(n.id()) ?? [])
        .map((id) => cy.getElementById(id))
        .filter((m) => m.nonempty() && !m.grabbed())
        .map((m) => [m as NodeSingular, { ...(m as NodeSingular).position() }] as [NodeSingular, Position]);
      drag = { id: n.id(), start: { ...n.position() }, members };
    });
    cy.on('drag', 'node', (e) => {
      const n = e.target as NodeSingular;
      if (!drag || drag.id !== n.id() || drag.members.length === 0) return;
      const p = n.position();
      const dx = p.x - drag.start.x;
      const dy = p.y - drag.start.y;
      cy.batch(() => {
        for (const [m, from] of drag!.members) m.position({ x: from.x + dx, y: from.y + dy });
      });
    });
    cy.on('free', 'node', (e) => {
      const n = e.target as NodeSingular;
      const moved: Array<[string, Position]> = [[n.id(), { ...n.position() }]];
      if (drag && drag.id === n.id()) for (const [m] of drag.members) moved.push([m.id(), { ...m.position() }]);
      drag = null;
      srcRef.current.setNodePositions(moved);
    });
  }, [srcRef]);

  // A large graph pans and zooms on a snapshot, without its edges, and is redrawn when the view settles.
  const cyOptions = useMemo(
    () => ({ style: cdrGraphStyle(large) as StylesheetJson, wheelSensitivity: 0.3, minZoom: 0.02, maxZoom: 4, hideEdgesOnViewport: large, textureOnViewport: large }),
    [large],
  );
  const teardown = useCallback(() => {
    cancelBatches.current?.();
    stopLayout();
  }, [stopLayout]);
  const { cy, error: initError } = useCytoscape(container, cyOptions, setup, teardown, o.enabled);
  useEffect(() => {
    if (initError) showStatus('Error initializing graph. Please refresh the page.', 5000);
  }, [initError, showStatus]);
  useEffect(() => () => stopLayout(), [stopLayout]);
  // Performance mode thins the graph by the zoom as it changes, not only when it is switched on.
  const perfLevelRef = useRef(onPerfLevel);
  perfLevelRef.current = onPerfLevel;
  useEffect(() => {
    if (!cy || !perfMode) return;
    const follow = () => perfLevelRef.current(performanceLevelAt(cy.zoom()));
    follow();
    cy.on('zoom', follow);
    return () => { if (isLive(cy)) cy.off('zoom', follow); };
  }, [cy, perfMode]);
  const styledLean = useRef(large);
  useEffect(() => {
    if (!cy || styledLean.current === perfMode) return;
    styledLean.current = perfMode;
    cy.style(cdrGraphStyle(perfMode) as StylesheetJson);
  }, [cy, perfMode]);

  // ---------- rebuilding ----------
  const [rebuilt, setRebuilt] = useState(0);
  const signatures = useRef(new Map<string, string>());
  useEffect(() => {
    if (!cy || o.isLoading) return;
    try {
      cancelBatches.current?.();
      const s = srcRef.current;
      const wanted = new Set<string>();
      for (const n of elements.nodes) wanted.add(n.data.id);
      for (const e of elements.edges) wanted.add(e.data.id);
      // Remembered positions: stored ones first, then those on screen; the rest start on a radial seed.
      const onScreen = new Map<string, Position>();
      cy.nodes().forEach((n) => { onScreen.set(n.id(), { ...n.position() }); });
      let unplaced = 0;
      for (const n of elements.nodes) if (!s.nodePositions.has(n.data.id) && !onScreen.has(n.data.id)) unplaced++;
      const seed = unplaced > 0 ? radialPositions(elements.nodes.map((n) => n.data), elements.edges.map((e) => e.data)) : null;
      const positionOf = (id: string, i: number): Position =>
        s.nodePositions.get(id) ?? onScreen.get(id) ?? seed?.get(id) ?? { x: (i % 50) * 60, y: Math.floor(i / 50) * 60 };
      const toAdd: ElementDefinition[] = [];
      setBuilding(true);
      cy.batch(() => {
        cy.elements().forEach((el) => { if (!wanted.has(el.id())) el.remove(); });
        elements.nodes.forEach((n, i) => {
          const existing = cy.getElementById(n.data.id);
          if (existing.nonempty()) {
            // Only what changed is written: a data write restyles the element.
            const sig = nodeSignature(n.data);
            if (signatures.current.get(n.data.id) !== sig) {
              signatures.current.set(n.data.id, sig);
              if (!('icon' in n.data) && existing.data('icon') !== undefined) existing.removeData('icon');
              existing.data(n.data);
            }
            const stored = s.nodePositions.get(n.data.id);
            if (stored) existing.position(stored);
          } else {
            signatures.current.set(n.data.id, nodeSignature(n.data));
            toAdd.push({ group: 'nodes', data: n.data, position: positionOf(n.data.id, i) });
          }
        });
        for (const e of elements.edges) {
          const existing = cy.getElementById(e.data.id);
          const sig = edgeSignature(e.data);
          if (existing.nonempty()) {
            if (signatures.current.get(e.data.id) !== sig) existing.data(e.data);
          } else {
            toAdd.push({ group: 'edges', data: e.data });
          }
          signatures.current.set(e.data.id, sig);
        }
      });
      const settle = () => {
        const nodeCount = cy.nodes().length;
        const allPlaced = unplaced === 0;
        groups.current = aPartyGroups(elements.nodes.map((n) => n.data), elements.edges.map((e) => e.data));
        if ((!layoutRan.current && !allPlaced) || (layoutRan.current && nodeCount !== lastNodeCount.current)) {
          runLayout(cy, s.activeGraphLayout);
        } else if (!layoutRan.current) {
          layoutRan.current = true;
          cy.fit(undefined, 50);
        }
        lastNodeCount.current = nodeCount;
        setBuilding(false);
        setRebuilt((r) => r + 1);
      };
      if (perfMode && toAdd.length > PERF_MIN_ELEMENTS) {
        // Nodes come before edges in the list, so every batch's edges find their ends.
        cancelBatches.current = addInBatches(cy, toAdd, PERF_BATCH, PERF_BATCH_MS, settle);
      } else {
        if (toAdd.length > 0) cy.add(toAdd);
        settle();
      }
    } catch (error) {
      console.error('Error loading graph:', error);
      showStatus('Error loading graph. Please refresh the page.', 5000);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cy, elements, o.isLoading, perfMode, runLayout, showStatus]);
  useEffect(() => () => cancelBatches.current?.(), []);

  // ---------- marks: path, highlight ----------
  const marked = useRef(false);
  useEffect(() => {
    if (!cy) return;
    const marking = Boolean(path) || Boolean(highlight && highlight.nodeIds.size + highlight.edgeIds.size > 0);
    // Class changes restyle every element; a large unmarked graph is left alone.
    if (!marking && !marked.current) return;
    marked.current = marking;
    cy.batch(() => {
      cy.elements().removeClass('path-element dimmed highlighted');
      if (path) {
        const on = new Set([...path.nodeIds, ...path.edgeIds]);
        cy.elements().forEach((el) => { el.addClass(on.has(el.id()) ? 'path-element' : 'dimmed'); });
      } else if (highlight && highlight.nodeIds.size + highlight.edgeIds.size > 0) {
        cy.elements().forEach((el) => {
          const id = el.id();
          const hit = el.isNode() ? highlight.nodeIds.has(id) : highlight.edgeIds.has(id);
          el.addClass(hit ? 'highlighted' : 'dimmed');
        });
      }
    });
  }, [cy, path, highlight, rebuilt]);

  // Ctrl/Cmd + wheel over a node resizes it; the library's zoom must not see that wheel.
  useEffect(() => {
    const el = wrapper.current;
    if (!el || !cy) return;
    const onWheel = (e: WheelEvent) => {
      if (!(e.ctrlKey || e.metaKey) || !hovered.current) return;
      const node = cy.getElementById(hovered.current);
      if (node.empty()) return;
      e.preventDefault();
      e.stopPropagation();
      const now = Number(node.data('size')) || DEFAULT_NODE_SIZE;
      const size = Math.min(MAX_NODE_SIZE, Math.max(MIN_NODE_SIZE, now + (e.deltaY < 0 ? 5 : -5)));
      nodeSizes.current.set(node.id(), size);
      node.data('size', size);
    };
    el.addEventListener('wheel', onWheel, { capture: true, passive: false });
    return () => el.removeEventListener('wheel', onWheel, { capture: true });
  }, [cy, wrapper, nodeSizes]);

  return { cy, rebuilt, building, busyLayout, runLayout };
}
