// Graph node positions survive a reload in local storage. A layout moves
// thousands of nodes at once, so writes are debounced: one write once the
// positions have settled, not one per node.
export const NODE_POSITIONS_KEY = 'kestriumNodePositions';
export const NODE_POSITIONS_WRITE_DELAY_MS = 400;

export interface NodePosition {
  x: number;
  y: number;
}

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>;

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored positions (a JSON array of [id, {x, y}] pairs); an empty map when absent or corrupt. */
export function loadNodePositions(store: Storage | null = storage()): Map<string, NodePosition> {
  try {
    const raw = store?.getItem(NODE_POSITIONS_KEY);
    if (!raw) return new Map();
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) throw new Error('not a list of pairs');
    const out = new Map<string, NodePosition>();
    for (const pair of parsed) {
      if (!Array.isArray(pair) || pair.length !== 2) throw new Error('not a pair');
      const [id, pos] = pair as [unknown, { x?: unknown; y?: unknown } | null];
      if (typeof id !== 'string' || !pos || typeof pos.x !== 'number' || typeof pos.y !== 'number') {
        throw new Error('malformed position');
      }
      out.set(id, { x: pos.x, y: pos.y });
    }
    return out;
  } catch (error) {
    console.error('Failed to load node positions from localStorage', error);
    return new Map();
  }
}

export function saveNodePositions(positions: ReadonlyMap<string, NodePosition>, store: Storage | null = storage()): void {
  try {
    store?.setItem(NODE_POSITIONS_KEY, JSON.stringify([...positions.entries()]));
  } catch (error) {
    console.error('Failed to save node positions to localStorage', error);
  }
}

/** Collects changes and writes the latest positions once they have been still for the delay. */
export function createNodePositionWriter(
  write: (positions: ReadonlyMap<string, NodePosition>) => void = (p) => saveNodePositions(p),
  delayMs = NODE_POSITIONS_WRITE_DELAY_MS,
) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pending: ReadonlyMap<string, NodePosition> | null = null;
  const flush = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (pending) {
      const p = pending;
      pending = null;
      write(p);
    }
  };
  return {
    schedule(positions: ReadonlyMap<string, NodePosition>) {
      pending = positions;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(flush, delayMs);
    },
    flush,
  };
}
