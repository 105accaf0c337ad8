// The layouts offered by the account network graphs (and the money-flow trace,
// which draws accounts the same way), and the compact crore/lakh amount form
// their labels use. Pure; no React and no graph library here.

export const graphLayoutOptions = [
  { id: 'cose', name: 'Force-Directed (Cose)', description: 'Organic layout' },
  { id: 'grid', name: 'Grid', description: 'Structured grid' },
  { id: 'circle', name: 'Circle', description: 'Circular arrangement' },
  { id: 'concentric', name: 'Concentric', description: 'Rings by connectivity' },
  { id: 'breadthfirst', name: 'Breadth-First', description: 'Tree/hierarchy' },
] as const;

export type GraphLayoutId = (typeof graphLayoutOptions)[number]['id'];

export const DEFAULT_GRAPH_LAYOUT: GraphLayoutId = 'cose';

export interface GraphLayoutSettings {
  /** Fit the graph into the view after the layout (default true). */
  fit?: boolean;
  /** Margin of the fit in pixels (default 50). */
  margin?: number;
  /** Breadth-first only: the node ids the tree grows from. */
  roots?: readonly string[];
}

/** Node ids are account texts; a selector needs every other character escaped. */
export function idSelector(id: string): string {
  return '#' + id.replace(/[^\w-]/g, (c) => '\\' + c);
}

/**
 * The settings handed to the graph library for one layout. Every layout
 * animates for 400 ms; an unknown id gives the force-directed layout.
 */
export function buildGraphLayout(layoutId: string, settings: GraphLayoutSettings = {}): Record<string, unknown> {
  const fit = settings.fit ?? true;
  const padding = settings.margin ?? 50;
  const common = { fit, padding, animate: true, animationDuration: 400 };
  switch (layoutId) {
    case 'grid':
      return { name: 'grid', ...common, avoidOverlap: true };
    case 'circle':
      return { name: 'circle', ...common, avoidOverlap: true };
    case 'concentric':
      return {
        name: 'concentric', ...common, minNodeSpacing: 50,
        concentric: (node: { degree?: (includeLoops: boolean) => number }) => (typeof node.degree === 'function' ? node.degree(false) : 1),
        levelWidth: () => 1,
      };
    case 'breadthfirst': {
      const roots = settings.roots?.filter((r) => r !== '') ?? [];
      return {
        name: 'breadthfirst', ...common, directed: true, spacingFactor: 1.5,
        ...(roots.length > 0 ? { roots: roots.map(idSelector).join(', ') } : {}),
      };
    }
    default:
      return {
        name: 'cose', ...common,
        idealEdgeLength: 180, nodeOverlap: 20, refresh: 20, randomize: false, componentSpacing: 100,
        nodeRepulsion: 400_000, edgeElasticity: 100, nestingFactor: 5, gravity: 80, numIter: 1000,
        initialTemp: 200, coolingFactor: 0.95, minTemp: 1,
      };
  }
}

function toNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value.trim());
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/** Amounts in crore ("cr"), lakh ("L") and thousand ("k") with one decimal; "N/A" when not a number. */
export function formatCompactAmount(value: unknown): string {
  const n = toNumber(value);
  if (n === null) return 'N/A';
  const abs = Math.abs(n);
  if (abs >= 10_000_000) return (n / 10_000_000).toFixed(1) + 'cr';
  if (abs >= 100_000) return (n / 100_000).toFixed(1) + 'L';
  if (abs >= 1_000) return (n / 1_000).toFixed(1) + 'k';
  return String(Math.round(n) + 0);
}
