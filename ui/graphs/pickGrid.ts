// Finding the node under the pointer among hundreds of thousands: a uniform
// grid over the positions (nodes sorted by cell, one counting sort), built
// off the page on a worker after the positions change. A pick looks only at
// the cells within reach of the pointer.

/** A uniform grid's frame and its cells' lists: cell c holds items[start[c]] .. items[start[c + 1] - 1]. */
interface GridCells {
  minX: number;
  minY: number;
  /** A cell's side in graph units. */
  cell: number;
  cols: number;
  rows: number;
  start: Uint32Array;
  items: Uint32Array;
}

/** Nodes by cell: the items are node indexes. */
export interface PickGrid extends GridCells {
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

/** A node's radius as picked: its own, at most `cap`, at least what `floorOf` (growing with the radius) gives it. */
const pickedRadius = (r: number, cap: number, floorOf?: (r: number) => number) => (floorOf ? Math.max(Math.min(r, cap), floorOf(r)) : Math.min(r, cap));

/**
 * The node under the graph point (x, y): of the nodes whose disc (its radius,
 * at most `cap`, at least `floorOf` of it), widened by `slack` graph units,
 * holds the point, the one whose centre is nearest (the lower index on a
 * tie); -1 when none does.
 */
export function pickNode(grid: PickGrid, xy: ArrayLike<number>, radii: ArrayLike<number>, x: number, y: number, slack = 0, cap = Infinity, floorOf?: (r: number) => number): number {
  const reach = pickedRadius(grid.maxRadius, cap, floorOf) + slack;
  let best = -1, bestD = Infinity;
  eachInRect(grid, x - reach, y - reach, x + reach, y + reach, (i) => {
    const dx = xy[2 * i] - x, dy = xy[2 * i + 1] - y;
    const d = dx * dx + dy * dy;
    const r = pickedRadius(radii[i], cap, floorOf) + slack;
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
export function pickNodeByScan(xy: ArrayLike<number>, radii: ArrayLike<number>, count: number, x: number, y: number, slack = 0, cap = Infinity, floorOf?: (r: number) => number): number {
  let best = -1, bestD = Infinity;
  for (let i = 0; i < count; i++) {
    if (radii[i] < 0) continue;
    const dx = xy[2 * i] - x, dy = xy[2 * i + 1] - y;
    const d = dx * dx + dy * dy;
    const r = pickedRadius(radii[i], cap, floorOf) + slack;
    if (d <= r * r && d < bestD) {
      best = i;
      bestD = d;
    }
  }
  return best;
}

/**
 * Links for picking: each segment listed in every cell of its own grid it
 * passes through. The cell is chosen from the links' lengths so that the
 * lists stay within a few entries a link, however long the links are (a
 * graph not yet laid out has links across the whole drawing).
 */
export type LinkGrid = GridCells; // the items are indexes of pairs in `ends`

/** Calls `visit(cell)` for every cell of the grid the segment (x1, y1)-(x2, y2) passes through, and a few beside. */
function eachCellOfSegment(g: Omit<LinkGrid, 'start' | 'items'>, x1: number, y1: number, x2: number, y2: number, visit: (c: number) => void): void {
  const { minX, minY, cell, cols, rows } = g;
  const ax = (x1 - minX) / cell, ay = (y1 - minY) / cell, bx = (x2 - minX) / cell, by = (y2 - minY) / cell;
  // A little room at the cells' borders so that rounding never leaves out a cell the segment touches.
  const e = 1e-6;
  const rowLo = Math.max(0, Math.floor(Math.min(ay, by) - e)), rowHi = Math.min(rows - 1, Math.floor(Math.max(ay, by) + e));
  const dy = by - ay;
  for (let r = rowLo; r <= rowHi; r++) {
    let lo: number, hi: number;
    if (Math.abs(dy) < 1e-12) {
      lo = Math.min(ax, bx);
      hi = Math.max(ax, bx);
    } else {
      // The part of the segment within the row's band, r <= y <= r + 1.
      const t1 = Math.max(0, Math.min(1, (r - e - ay) / dy)), t2 = Math.max(0, Math.min(1, (r + 1 + e - ay) / dy));
      const xa = ax + (bx - ax) * t1, xb = ax + (bx - ax) * t2;
      lo = Math.min(xa, xb);
      hi = Math.max(xa, xb);
    }
    const c1 = Math.max(0, Math.floor(lo - e)), c2 = Math.min(cols - 1, Math.floor(hi + e));
    for (let c = c1; c <= c2; c++) visit(r * cols + c);
  }
}

/**
 * The grid of the links `ends` (node index pairs) over the positions `xy`;
 * a pair with a node hidden (negative radius) is left out.
 */
export function buildLinkGrid(xy: ArrayLike<number>, radii: ArrayLike<number>, ends: ArrayLike<number>): LinkGrid {
  const m = ends.length >> 1;
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity, kept = 0, length = 0;
  const shown = (k: number) => radii[ends[2 * k]] >= 0 && radii[ends[2 * k + 1]] >= 0;
  for (let k = 0; k < m; k++) {
    if (!shown(k)) continue;
    kept++;
    for (const i of [ends[2 * k], ends[2 * k + 1]]) {
      const x = xy[2 * i], y = xy[2 * i + 1];
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
    length += Math.abs(xy[2 * ends[2 * k]] - xy[2 * ends[2 * k + 1]]) + Math.abs(xy[2 * ends[2 * k] + 1] - xy[2 * ends[2 * k + 1] + 1]);
  }
  if (kept === 0) return { minX: 0, minY: 0, cell: 1, cols: 1, rows: 1, start: new Uint32Array(2), items: new Uint32Array(0) };
  const w = maxX - minX, h = maxY - minY;
  // About one link a cell where they are short; cells at least a quarter of the mean link's length.
  let cell = Math.max(Math.sqrt(Math.max(w * h, 1e-12) / kept), length / kept / 4, Math.max(w, h) / 4096, 1e-9);
  let cols = Math.floor(w / cell) + 1, rows = Math.floor(h / cell) + 1;
  while (cols * rows > 2 * kept + 16) {
    cell *= 1.5;
    cols = Math.floor(w / cell) + 1;
    rows = Math.floor(h / cell) + 1;
  }
  const shape = { minX, minY, cell, cols, rows };
  const start = new Uint32Array(cols * rows + 1);
  const segment = (k: number, visit: (c: number) => void) =>
    eachCellOfSegment(shape, xy[2 * ends[2 * k]], xy[2 * ends[2 * k] + 1], xy[2 * ends[2 * k + 1]], xy[2 * ends[2 * k + 1] + 1], visit);
  for (let k = 0; k < m; k++) if (shown(k)) segment(k, (c) => start[c + 1]++);
  for (let c = 0; c < cols * rows; c++) start[c + 1] += start[c];
  const fill = start.slice(0, cols * rows);
  const items = new Uint32Array(start[cols * rows]);
  for (let k = 0; k < m; k++) if (shown(k)) segment(k, (c) => void (items[fill[c]++] = k));
  return { ...shape, start, items };
}

/** The squared distance from (x, y) to the segment (x1, y1)-(x2, y2). */
function segmentDistance2(x: number, y: number, x1: number, y1: number, x2: number, y2: number): number {
  const dx = x2 - x1, dy = y2 - y1;
  const len2 = dx * dx + dy * dy;
  const t = len2 > 0 ? Math.max(0, Math.min(1, ((x - x1) * dx + (y - y1) * dy) / len2)) : 0;
  const px = x1 + t * dx - x, py = y1 + t * dy - y;
  return px * px + py * py;
}

/**
 * The link nearest the graph point (x, y) within `reach` graph units (its
 * pair index in `ends`, the lower one on a tie), -1 when none is that near.
 */
export function pickLink(grid: LinkGrid, xy: ArrayLike<number>, ends: ArrayLike<number>, x: number, y: number, reach: number): number {
  const { minX, minY, cell, cols, rows, start, items } = grid;
  const c1 = Math.max(0, Math.floor((x - reach - minX) / cell)), c2 = Math.min(cols - 1, Math.floor((x + reach - minX) / cell));
  const r1 = Math.max(0, Math.floor((y - reach - minY) / cell)), r2 = Math.min(rows - 1, Math.floor((y + reach - minY) / cell));
  const within = reach * reach;
  let best = -1, bestD = Infinity;
  for (let r = r1; r <= r2; r++) {
    for (let c = c1; c <= c2; c++) {
      const cellAt = r * cols + c;
      for (let j = start[cellAt]; j < start[cellAt + 1]; j++) {
        const k = items[j];
        const a = ends[2 * k], b = ends[2 * k + 1];
        const d = segmentDistance2(x, y, xy[2 * a], xy[2 * a + 1], xy[2 * b], xy[2 * b + 1]);
        if (d <= within && (d < bestD || (d === bestD && k < best))) {
          best = k;
          bestD = d;
        }
      }
    }
  }
  return best;
}

/** The same pick by looking at every link: for positions the grid was not built from. */
export function pickLinkByScan(xy: ArrayLike<number>, radii: ArrayLike<number>, ends: ArrayLike<number>, x: number, y: number, reach: number): number {
  const within = reach * reach;
  let best = -1, bestD = Infinity;
  for (let k = 0; k < ends.length >> 1; k++) {
    const a = ends[2 * k], b = ends[2 * k + 1];
    if (radii[a] < 0 || radii[b] < 0) continue;
    const d = segmentDistance2(x, y, xy[2 * a], xy[2 * a + 1], xy[2 * b], xy[2 * b + 1]);
    if (d <= within && d < bestD) {
      best = k;
      bestD = d;
    }
  }
  return best;
}
