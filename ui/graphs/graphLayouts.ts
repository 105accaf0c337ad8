// Layouts of the communication graph: the options handed to the graph library
// for its own layouts, and the radial layout (A-party nodes on a grid, each
// with the numbers it reaches on a ring around it), computed here.
import { runToEnd, type Steps } from '../base/slicedWork';

export const GRAPH_LAYOUTS = [
  ['radial', 'Radial (A-Party কেন্দ্রিক)'],
  ['cose', 'Cose (Default)'],
  ['breadthfirst', 'Breadthfirst'],
  ['circle', 'Circle'],
  ['grid', 'Grid'],
  ['random', 'Random'],
] as const;

export const RADIAL_SPACING = 420;
export const RADIAL_RING = 180;
export const RADIAL_REST: Position = { x: 630, y: 0 };

export interface Position {
  x: number;
  y: number;
}

/** Options of a library layout (everything but radial); `roots` are the A-party ids for breadthfirst. */
export function layoutOptions(name: string, fileCount: number, roots: readonly string[]): Record<string, unknown> {
  switch (name) {
    case 'breadthfirst':
      return {
        name, directed: true, padding: 30, spacingFactor: 1.2, animate: true, animationDuration: 500,
        ...(roots.length > 0 ? { roots: roots.map((id) => `#${cssId(id)}`).join(',') } : {}),
      };
    case 'circle':
    case 'grid':
      return { name, padding: 30, spacingFactor: 1.2, animate: true, animationDuration: 500 };
    case 'random':
      return { name, fit: true, padding: 30, animate: true, animationDuration: 500 };
    default: {
      const several = fileCount > 1;
      return {
        name: 'cose',
        idealEdgeLength: several ? 120 : 100,
        componentSpacing: several ? 150 : 100,
        nodeRepulsion: several ? 600_000 : 400_000,
        edgeElasticity: several ? 60 : 80,
        gravity: several ? 15 : 25,
        nodeOverlap: 20,
        refresh: 20,
        fit: true,
        padding: 50,
        randomize: false,
        nestingFactor: 5,
        numIter: 1000,
        initialTemp: 200,
        coolingFactor: 0.95,
        minTemp: 1,
        animate: true,
        animationDuration: 500,
      };
    }
  }
}

/** An id written for a selector (phone numbers may start with "+" or hold other signs). */
export function cssId(id: string): string {
  return id.replace(/[^a-zA-Z0-9_-]/g, (c) => `\\${c}`);
}

/** Column and row of the i-th of `count` cells on a square grid, centred on 0,0. */
export function gridSpot(i: number, count: number, spacing = RADIAL_SPACING): Position {
  const cols = Math.ceil(Math.sqrt(count));
  const rows = Math.ceil(count / cols);
  const col = i % cols;
  const row = Math.floor(i / cols);
  return { x: (col - (cols - 1) / 2) * spacing, y: (row - (rows - 1) / 2) * spacing };
}

/**
 * Radial positions of the visible nodes (in node order) over the visible
 * edges, taken as undirected. Null when there is no A-party node: the view
 * then uses a circle layout.
 */
export function radialPositions(
  nodes: ReadonlyArray<{ id: string; isAPartyNode?: boolean }>,
  edges: ReadonlyArray<{ source: string; target: string }>,
): Map<string, Position> | null {
  return runToEnd(radialPositionSteps(nodes, edges));
}

/** Elements handled between two looks at the clock when the radial positions are made in slices. */
const RADIAL_STEP = 2_048;

/** The radial positions as steps (a large graph's are made in slices). */
export function* radialPositionSteps(
  nodes: ReadonlyArray<{ id: string; isAPartyNode?: boolean }>,
  edges: ReadonlyArray<{ source: string; target: string }>,
): Steps<Map<string, Position> | null> {
  const aParties = nodes.filter((n) => n.isAPartyNode).map((n) => n.id);
  if (aParties.length === 0) return null;
  const total = 2 * edges.length + 3 * nodes.length;
  let done = 0;
  const isA = new Set(aParties);
  const neighbours = new Map<string, string[]>();
  const link = (a: string, b: string) => {
    let l = neighbours.get(a);
    if (!l) neighbours.set(a, (l = []));
    l.push(b);
  };
  for (const e of edges) {
    if (++done % RADIAL_STEP === 0) yield done / total;
    link(e.source, e.target);
    link(e.target, e.source);
  }
  const out = new Map<string, Position>();
  const claimed = new Set<string>();
  for (let i = 0; i < aParties.length; i++) {
    const a = aParties[i];
    const centre = gridSpot(i, aParties.length);
    out.set(a, centre);
    // Breadth-first through non-A-party numbers only.
    const group: string[] = [];
    let frontier = [a];
    while (frontier.length > 0) {
      const next: string[] = [];
      for (const id of frontier) {
        if (++done % RADIAL_STEP === 0) yield Math.min(1, done / total);
        for (const n of neighbours.get(id) ?? []) {
          if (isA.has(n) || claimed.has(n)) continue;
          claimed.add(n);
          group.push(n);
          next.push(n);
        }
      }
      frontier = next;
    }
    for (let k = 0; k < group.length; k++) {
      if (++done % RADIAL_STEP === 0) yield Math.min(1, done / total);
      const angle = (2 * Math.PI * k) / group.length;
      out.set(group[k], { x: centre.x + RADIAL_RING * Math.cos(angle), y: centre.y + RADIAL_RING * Math.sin(angle) });
    }
  }
  for (const n of nodes) {
    if (++done % RADIAL_STEP === 0) yield Math.min(1, done / total);
    if (!out.has(n.id)) out.set(n.id, { ...RADIAL_REST });
  }
  return out;
}

/** For every A-party node, the non-A-party nodes it reaches through non-A-party nodes (dragged with it). */
export function aPartyGroups(
  nodes: ReadonlyArray<{ id: string; isAPartyNode?: boolean }>,
  edges: ReadonlyArray<{ source: string; target: string }>,
): Map<string, string[]> {
  const isA = new Set(nodes.filter((n) => n.isAPartyNode).map((n) => n.id));
  const neighbours = new Map<string, string[]>();
  for (const e of edges) {
    (neighbours.get(e.source) ?? neighbours.set(e.source, []).get(e.source)!).push(e.target);
    (neighbours.get(e.target) ?? neighbours.set(e.target, []).get(e.target)!).push(e.source);
  }
  const out = new Map<string, string[]>();
  for (const a of isA) {
    const seen = new Set<string>([a]);
    const group: string[] = [];
    let frontier = [a];
    while (frontier.length > 0) {
      const next: string[] = [];
      for (const id of frontier) {
        for (const n of neighbours.get(id) ?? []) {
          if (seen.has(n) || isA.has(n)) continue;
          seen.add(n);
          group.push(n);
          next.push(n);
        }
      }
      frontier = next;
    }
    out.set(a, group);
  }
  return out;
}
