// Module worker that builds the pick grids of a drawing's positions (its
// nodes, and its links when given); the grids' arrays go back moved, not
// copied.
import { buildLinkGrid, buildPickGrid, type LinkGrid, type PickGrid } from './pickGrid';

export interface PickGridRequest {
  xy: Float32Array;
  radii: Float32Array;
  count: number;
  /** The links to pick, node index pairs. */
  ends?: Uint32Array;
}

export interface PickGridReply {
  grid: PickGrid;
  links: LinkGrid | null;
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PickGridRequest>) => void) | null;
  postMessage: (message: unknown, transfer?: Transferable[]) => void;
};

scope.onmessage = (event) => {
  const { xy, radii, count, ends } = event.data;
  const grid = buildPickGrid(xy, radii, count);
  const links = ends ? buildLinkGrid(xy, radii, ends) : null;
  const reply: PickGridReply = { grid, links };
  scope.postMessage(reply, [grid.start.buffer, grid.items.buffer, ...(links ? [links.start.buffer, links.items.buffer] : [])]);
};
