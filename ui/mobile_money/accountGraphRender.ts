// An account network's elements for the WebGL renderer: each node and edge
// with the colour, size and label the canvas stylesheet gives it (the look
// says where each view keeps its colours), and a layout the layout worker
// can take (function-valued options are left to the library's defaults).
import type { ElementDefinition } from 'cytoscape';
import type { RenderEdge, RenderNode } from '../graphs';

type Data = Record<string, unknown>;

/** Where a view's colours come from: a fixed colour, or a field of the element's data. */
export interface AccountLook {
  nodeFill: string | { field: string };
  nodeBorder: string | { field: string };
  edgeColour: { field: string };
}

export const SELECTED_COLOUR = '#f59e0b';

const pick = (d: Data, c: string | { field: string }, fallback: string) => (typeof c === 'string' ? c : typeof d[c.field] === 'string' ? String(d[c.field]) : fallback);

export function accountRenderElements(elements: readonly ElementDefinition[], look: AccountLook): { nodes: RenderNode[]; edges: RenderEdge[] } {
  const nodes: RenderNode[] = [];
  const edges: RenderEdge[] = [];
  const ids = new Set<string>();
  for (const el of elements) {
    if (el.group !== 'nodes') continue;
    const d = el.data as Data;
    const id = String(d.id);
    ids.add(id);
    nodes.push({
      id,
      // The first line: the account's name (the counts are in its tool tip).
      label: String(d.label ?? id).split('\n')[0],
      size: Number(d.size) || 30,
      color: pick(d, look.nodeFill, '#6b7280'),
      borderColor: pick(d, look.nodeBorder, '#4b5563'),
      shape: 'circle',
      selectedColor: SELECTED_COLOUR,
      selectedBorderColor: SELECTED_COLOUR,
    });
  }
  for (const el of elements) {
    if (el.group !== 'edges') continue;
    const d = el.data as Data;
    const source = String(d.source);
    const target = String(d.target);
    if (!ids.has(source) || !ids.has(target)) continue;
    edges.push({
      id: String(d.id), source, target, width: Number(d.width) || 1.5, color: pick(d, look.edgeColour, '#a1a1aa'), arrow: true, selectedColor: SELECTED_COLOUR,
      // The first line: count and amount (the types are in the tool tip).
      ...(d.label ? { label: String(d.label).split('\n')[0] } : {}),
    });
  }
  return { nodes, edges };
}

/**
 * A layout's options as a worker can receive them: functions dropped (the
 * library's defaults rank by degree as ours do), animation off, and the force
 * layout starting from random places, as the canvas's worker layout does.
 */
export function workerLayout(options: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(options)) if (typeof v !== 'function') out[k] = v;
  return { ...out, animate: false, fit: false, ...(out.name === 'cose' ? { randomize: true } : {}) };
}

/** The closed neighbourhood of a node: itself, its links and the accounts at their other ends. */
export function closedNeighbourhood(id: string, edges: readonly RenderEdge[]): Set<string> {
  const out = new Set([id]);
  for (const e of edges) {
    if (e.source === id || e.target === id) {
      out.add(e.id);
      out.add(e.source);
      out.add(e.target);
    }
  }
  return out;
}
