// Module worker that builds the pick grid of a drawing's positions; the
// grid's arrays go back moved, not copied.
import { buildPickGrid } from './pickGrid';

export interface PickGridRequest {
  xy: Float32Array;
  radii: Float32Array;
  count: number;
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PickGridRequest>) => void) | null;
  postMessage: (message: unknown, transfer?: Transferable[]) => void;
};

scope.onmessage = (event) => {
  const { xy, radii, count } = event.data;
  const grid = buildPickGrid(xy, radii, count);
  scope.postMessage(grid, [grid.start.buffer, grid.items.buffer]);
};
