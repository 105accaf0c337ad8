// A layout frame written into a drawing that is already processed, in slices:
// each slice writes the positions of a share of the nodes and has only those
// redrawn (their buffer entries rewritten, nothing else reprocessed), and the
// drawing paints once the whole frame is written (a paint of a large graph
// under a software renderer costs more than the writing). A
// newer frame drops what is left of an older one, so frames never queue up.
import { runSliced, type Steps } from '../base/slicedWork';
import type { Position } from './graphLayouts';

/** Where a frame goes: the drawn nodes' positions and the partial redraw. */
export interface FrameSink {
  /** The drawn nodes, in a stable order. */
  ids(): readonly string[];
  /** Called once a frame's extent is known, before any node is written. */
  begin(extent: Extent): void;
  /** Writes one node's new position; false when it is not drawn. */
  write(id: string, p: Position): boolean;
  /** Rewrites the given nodes in the drawing's buffers, without a paint. */
  redraw(ids: string[]): void;
  /** Called once every node is written: one paint of the whole frame. */
  end(): void;
}

export interface Extent { minX: number; maxX: number; minY: number; maxY: number }

export interface FrameWriter {
  /** Starts writing `frame`; the returned promise settles once it is written (false when a newer frame or `stop` came first). */
  write(frame: ReadonlyMap<string, Position>): Promise<boolean>;
  /** Drops what is left of the frame being written. */
  stop(): void;
}

/** Nodes a step handles before the slice looks at the clock. */
const CHUNK = 2_048;

export function extentOf(frame: ReadonlyMap<string, Position>): Extent {
  let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  for (const p of frame.values()) {
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  return { minX, maxX, minY, maxY };
}

/** The steps of writing one frame: its extent, then the nodes chunk by chunk, each chunk redrawn. */
export function* frameSteps(sink: FrameSink, frame: ReadonlyMap<string, Position>): Steps<void> {
  sink.begin(extentOf(frame));
  yield 0;
  const ids = sink.ids();
  for (let start = 0; start < ids.length; start += CHUNK) {
    const written: string[] = [];
    const end = Math.min(ids.length, start + CHUNK);
    for (let i = start; i < end; i++) {
      const p = frame.get(ids[i]);
      if (p && sink.write(ids[i], p)) written.push(ids[i]);
    }
    if (written.length > 0) sink.redraw(written);
    yield end / ids.length;
  }
  sink.end();
}

export function frameWriter(sink: FrameSink, budgetMs = 10): FrameWriter {
  let running: AbortController | null = null;
  return {
    async write(frame) {
      running?.abort();
      const own = new AbortController();
      running = own;
      try {
        await runSliced(frameSteps(sink, frame), { budgetMs, signal: own.signal });
        return !own.signal.aborted;
      } catch (e) {
        if ((e as Error).name === 'AbortError') return false;
        throw e;
      } finally {
        if (running === own) running = null;
      }
    },
    stop() {
      running?.abort();
      running = null;
    },
  };
}

/**
 * The map that puts a frame's extent into the box the drawing was last
 * processed with, centred and keeping its proportions: the drawing keeps the
 * framing of its last processing, so a frame that grew or shrank still fills it.
 */
export function fitInto(from: Extent, box: Extent): (p: Position) => Position {
  const w = from.maxX - from.minX, h = from.maxY - from.minY;
  const bw = box.maxX - box.minX, bh = box.maxY - box.minY;
  const s = w > 0 || h > 0 ? Math.min(w > 0 ? bw / w : Infinity, h > 0 ? bh / h : Infinity) : 1;
  const scale = Number.isFinite(s) && s > 0 ? s : 1;
  const cx = (from.minX + from.maxX) / 2, cy = (from.minY + from.maxY) / 2;
  const bx = (box.minX + box.maxX) / 2, by = (box.minY + box.maxY) / 2;
  return (p) => ({ x: bx + (p.x - cx) * scale, y: by + (p.y - cy) * scale });
}

/** What sigma needs of a slice of a frame: the nodes' attributes written and those nodes alone redrawn. */
export interface PartialSigma {
  getBBox(): { x: [number, number]; y: [number, number] };
  getCustomBBox(): { x: [number, number]; y: [number, number] } | null;
  refresh(opts: { partialGraph: { nodes: string[] }; skipIndexation: true; schedule: true }): unknown;
  scheduleRender(): unknown;
}

/** Sigma's pending paint (its own field): while it is set, sigma asks for no other. */
type PaintHeld = { renderFrame?: number | null };
const HELD = -1;

/** Holds sigma's paints: its refreshes and camera moves ask for none until `releasePaint`. */
export function holdPaint(sigma: unknown): void {
  const held = sigma as PaintHeld;
  if (held.renderFrame && held.renderFrame !== HELD) cancelAnimationFrame(held.renderFrame);
  held.renderFrame = HELD;
}

/** Ends a hold of `holdPaint` (a paint is then asked for by the caller). */
export function releasePaint(sigma: unknown): void {
  const held = sigma as PaintHeld;
  if (held.renderFrame === HELD) held.renderFrame = null;
}

/**
 * A frame's sink into sigma: positions go into the nodes' attributes (y up),
 * and each slice's nodes are rewritten in the programs' buffers without
 * indexation (`skipIndexation`); sigma's paint is held (its pending-paint
 * field set, so `schedule` asks for none) until the frame's end, then asked once. Sigma keeps the normalisation of its last processing on such a
 * refresh, so the frame is fitted into that box (`setShown`, for the node reducer).
 */
export function sigmaFrameSink(
  sigma: PartialSigma,
  attributes: (id: string) => Position | undefined,
  ids: () => readonly string[],
  setShown: (f: ((p: Position) => Position) | null) => void,
): FrameSink {
  return {
    ids,
    begin(extent) {
      // Paints wait for the frame's end: sigma's refreshes ask for none while one is pending.
      holdPaint(sigma);
      const b = sigma.getCustomBBox() ?? sigma.getBBox();
      // Sigma's y points up: the frame's extent is flipped as the attributes are.
      setShown(fitInto({ minX: extent.minX, maxX: extent.maxX, minY: -extent.maxY, maxY: -extent.minY }, { minX: b.x[0], maxX: b.x[1], minY: b.y[0], maxY: b.y[1] }));
    },
    write(id, p) {
      const a = attributes(id);
      if (!a) return false;
      a.x = p.x;
      a.y = -p.y;
      return true;
    },
    redraw(nodes) {
      sigma.refresh({ partialGraph: { nodes }, skipIndexation: true, schedule: true });
    },
    end() {
      releasePaint(sigma);
      sigma.scheduleRender();
    },
  };
}
