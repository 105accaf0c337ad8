// Labels by zoom: at any zoom the labels keep one readable size on screen,
// and only as many show as fit without overlapping, the largest nodes first;
// zooming in makes room for the smaller ones. Pure: the renderer hands over
// its nodes and viewport and applies the answer.

/** The on-screen font size of a label, in pixels. */
export const LABEL_SCREEN_PX = 11;
// The room a label takes on screen (a number of 11-15 characters at that size).
const LABEL_BOX_W = 96;
const LABEL_BOX_H = 18;

export interface LabelCandidate {
  id: string;
  /** Position and diameter in graph units. */
  x: number;
  y: number;
  size: number;
}

export interface LabelViewport {
  /** Pixels per graph unit. */
  zoom: number;
  /** The graph point at the viewport's top-left corner. */
  x1: number;
  y1: number;
  /** The viewport's size in pixels. */
  width: number;
  height: number;
}

/**
 * The nodes whose labels show: those in view, largest first (equal sizes in
 * the given order), each taking the room of its label below it on screen,
 * skipped where that room is already taken.
 */
export function labelledNodes(nodes: readonly LabelCandidate[], view: LabelViewport): Set<string> {
  const shown = new Set<string>();
  const { zoom, x1, y1, width, height } = view;
  const inView: Array<{ i: number; sx: number; sy: number }> = [];
  nodes.forEach((n, i) => {
    const sx = (n.x - x1) * zoom;
    const sy = (n.y - y1) * zoom + (n.size / 2) * zoom;
    if (sx >= -LABEL_BOX_W / 2 && sx <= width + LABEL_BOX_W / 2 && sy >= -LABEL_BOX_H && sy <= height + LABEL_BOX_H) inView.push({ i, sx, sy });
  });
  inView.sort((a, b) => nodes[b.i].size - nodes[a.i].size || a.i - b.i);
  // Taken room on a grid of half-label cells: a label covers the cells its box touches.
  const taken = new Set<number>();
  const cw = LABEL_BOX_W / 2, ch = LABEL_BOX_H / 2;
  const key = (cx: number, cy: number) => cx * 100_003 + cy;
  for (const { i, sx, sy } of inView) {
    const left = Math.floor((sx - LABEL_BOX_W / 2) / cw), right = Math.floor((sx + LABEL_BOX_W / 2) / cw);
    const top = Math.floor(sy / ch), bottom = Math.floor((sy + LABEL_BOX_H) / ch);
    let free = true;
    for (let cx = left; cx <= right && free; cx++) for (let cy = top; cy <= bottom && free; cy++) if (taken.has(key(cx, cy))) free = false;
    if (!free) continue;
    for (let cx = left; cx <= right; cx++) for (let cy = top; cy <= bottom; cy++) taken.add(key(cx, cy));
    shown.add(nodes[i].id);
  }
  return shown;
}

/** The font size in graph units that shows as `LABEL_SCREEN_PX` pixels at this zoom. */
export function labelFontSize(zoom: number): number {
  return LABEL_SCREEN_PX / Math.max(1e-6, zoom);
}
