// Finding the node under the pointer among hundreds of thousands: a uniform
// grid over the positions (nodes sorted by cell, one counting sort), built
// off the page on a worker after the positions change. A pick looks only at
// the cells within reach of the pointer.

export interface PickGrid {
  minX: number;
  minY: number;
  /** A cell's side in graph units. */
  cell: number;
  cols: number;
  rows: number;
  /** The nodes of cell c are items[start[c]] .. items[start[c + 1] - 1]. */
  start: Uint32Array;
  items: Uint32Array;
  /** The largest radius of a node in the grid. */
  maxRadius: number;
}

/**
 * The grid of the first `count` points of `xy` (x, y each); a node whose
 * radius is negative (hidden) is left out.
 */
export function buildPickGrid(xy: ArrayLike<number>, radii: ArrayLike<number>, count: number): PickGrid {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity, maxRadius = 0, kept = 0;
  for (let i = 0; i < count; i++) {
    if (radii[i] < 0) continue;
    kept++;
    const x = xy[2 * i], y = xy[2 * i + 1];
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
    if (radii[i] > maxRadius) maxRadius = radii[i];
  }
  if (kept === 0) return { minX: 0, minY: 0, cell: 1, cols: 1, rows: 1, start: new Uint32Array(2), items: new Uint32Array(0), maxRadius: 0 };
  const w = maxX - minX, h = maxY - minY;
  // About two nodes a cell where they spread evenly; never more cells than twice the nodes.
  let cell = Math.sqrt(Math.max(w * h, 1e-12) / Math.max(1, kept / 2));
  if (!(cell > 0)) cell = 1;
  let cols = Math.floor(w / cell) + 1, rows = Math.floor(h / cell) + 1;
  while (cols * rows > 2 * kept + 16) {
    cell *= 1.5;
    cols = Math.floor(w / cell) + 1;
    rows = Math.floor(h / cell) + 1;
  }
  const cellOf = new Int32Array(count);
  const start = new Uint32Array(cols * rows + 1);
  for (let i = 0; i < count; i++) {
    if (radii[i] < 0) {
      cellOf[i] = -1;
      continue;
    }
    const c = Math.min(cols - 1, Math.floor((xy[2 * i] - minX) / cell)) + cols * Math.min(rows - 1, Math.floor((xy[2 * i + 1] - minY) / cell));
    cellOf[i] = c;
    start[c + 1]++;
  }
  for (let c = 0; c < cols * rows; c++) start[c + 1] += start[c];
  const fill = start.slice(0, cols * rows);
  const items = new Uint32Array(kept);
  for (let i = 0; i < count; i++) if (cellOf[i] >= 0) items[fill[cellOf[i]]++] = i;
  return { minX, minY, cell, cols, rows, start, items, maxRadius };
}

/** Calls `visit` for every node in the cells that meet the rectangle. */
function eachInRect(grid: PickGrid, x1: number, y1: number, x2: number, y2: number, visit: (i: number) => boolean | void): void {
  const { minX, minY, cell, cols, rows, start, items } = grid;
  const c1 = Math.max(0, Math.floor((x1 - minX) / cell)), c2 = Math.min(cols - 1, Math.floor((x2 - minX) / cell));
  const r1 = Math.max(0, Math.floor((y1 - minY) / cell)), r2 = Math.min(rows - 1, Math.floor((y2 - minY) / cell));
  for (let r = r1; r <= r2; r++) {
    for (let c = c1; c <= c2; c++) {
      const k = r * cols + c;
      for (let j = start[k]; j < start[k + 1]; j++) if (visit(items[j]) === false) return;
    }
  }
}

/**
 * The node under the graph point (x, y): of the nodes whose disc (its radius,
 * at most `cap`), widened by `slack` graph units, holds the point, the one
 * whose centre is nearest (the lower index on a tie); -1 when none does.
 */
export function pickNode(grid: PickGrid, xy: ArrayLike<number>, radii: ArrayLike<number>, x: number, y: number, slack = 0, cap = Infinity): number {
  const reach = Math.min(grid.maxRadius, cap) + slack;
  let best = -1, bestD = Infinity;
  eachInRect(grid, x - reach, y - reach, x + reach, y + reach, (i) => {
    const dx = xy[2 * i] - x, dy = xy[2 * i + 1] - y;
    const d = dx * dx + dy * dy;
    const r = Math.min(radii[i], cap) + slack;
    if (d <= r * r && (d < bestD || (d === bestD && i < best))) {
      best = i;
      bestD = d;
    }
  });
  return best;
}

/** The nodes whose centres lie in the rectangle, at most `limit` of them (null when there are more). */
export function nodesInRect(grid: PickGrid, xy: ArrayLike<number>, x1: number, y1: number, x2: number, y2: number, limit: number): number[] | null {
  const out: number[] = [];
  let over = false;
  eachInRect(grid, x1, y1, x2, y2, (i) => {
    const x = xy[2 * i], y = xy[2 * i + 1];
    if (x < x1 || x > x2 || y < y1 || y > y2) return;
    if (out.length === limit) {
      over = true;
      return false;
    }
    out.push(i);
  });
  return over ? null : out;
}

/** The same pick by looking at every node: for positions the grid was not built from. */
export function pickNodeByScan(xy: ArrayLike<number>, radii: ArrayLike<number>, count: number, x: number, y: number, slack = 0, cap = Infinity): number {
  let best = -1, bestD = Infinity;
  for (let i = 0; i < count; i++) {
    if (radii[i] < 0) continue;
    const dx = xy[2 * i] - x, dy = xy[2 * i + 1] - y;
    const d = dx * dx + dy * dy;
    const r = Math.min(radii[i], cap) + slack;
    if (d <= r * r && d < bestD) {
      best = i;
      bestD = d;
    }
  }
  return best;
}
