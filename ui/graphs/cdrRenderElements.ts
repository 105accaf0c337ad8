// The call network's drawn elements in the graph renderer's terms, with the
// marks of the path and highlight tools.
import type { DrawnElements } from './cdrGraphElements';
import type { GraphMark, RenderEdge, RenderNode } from './graphRenderer';
import type { PathResult } from './graphTools';

export function cdrRenderElements(elements: DrawnElements): { nodes: RenderNode[]; edges: RenderEdge[] } {
  return {
    nodes: elements.nodes.map(({ data: d }) => ({
      id: d.id, label: d.displayLabel.split('\n')[0], size: d.size, color: d.fill, borderColor: d.border, shape: 'circle', selectedColor: '#fbbf24',
    })),
    edges: elements.edges.map(({ data: d }) => ({ id: d.id, source: d.source, target: d.target, width: d.width, color: d.color, selectedColor: d.selectedColor })),
  };
}

/** A found path marks its elements and dims the rest; else a highlight marks its hits and dims the rest; else nothing. */
export function cdrMarks(
  elements: DrawnElements,
  path: PathResult | null,
  highlight: { nodeIds: ReadonlySet<string>; edgeIds: ReadonlySet<string> } | null,
): Map<string, GraphMark> | null {
  const on = path
    ? { nodes: new Set(path.nodeIds), edges: new Set(path.edgeIds), mark: 'path' as const }
    : highlight && highlight.nodeIds.size + highlight.edgeIds.size > 0
      ? { nodes: highlight.nodeIds, edges: highlight.edgeIds, mark: 'highlighted' as const }
      : null;
  if (!on) return null;
  const out = new Map<string, GraphMark>();
  for (const n of elements.nodes) out.set(n.data.id, on.nodes.has(n.data.id) ? on.mark : 'dimmed');
  // A pair's link is marked when the mark names it or any per-type link it stands for.
  for (const e of elements.edges) out.set(e.data.id, on.edges.has(e.data.id) || (e.data.memberIds ?? []).some((id) => on.edges.has(id)) ? on.mark : 'dimmed');
  return out;
}
