// The pool the fraud views share, built from the three statement stores'
// filtered lists. Changes that come in quick succession (a search typed in a
// statement view) are gathered for a moment and build one pool; the pool of
// the same three lists is built once and shared, so its index is too. A large
// pool is built a chunk at a time, leaving the window free in between.
import { useEffect, useMemo, useState } from 'react';
import { useBkashContext, useNagadContext, useRoketContext, type BkashRecord, type NagadRecord, type RoketRecord } from '../mobile_money';
import { normalizeMfsTransactions, normalizeMfsTransactionsInSteps, type MfsTransaction } from './mfsTransactions';

export const POOL_SETTLE_MS = 250;
/** Up to this many records the pool is built at once. */
const AT_ONCE_RECORDS = 10_000;
const SLICE_MS = 30;

interface Inputs {
  bkash: readonly BkashRecord[];
  nagad: readonly NagadRecord[];
  roket: readonly RoketRecord[];
}

let last: { inputs: Inputs; pool: MfsTransaction[] } | null = null;
const same = (a: Inputs, b: Inputs) => a.bkash === b.bkash && a.nagad === b.nagad && a.roket === b.roket;
const sizeOf = (i: Inputs) => i.bkash.length + i.nagad.length + i.roket.length;

function remembered(inputs: Inputs): MfsTransaction[] | null {
  return last && same(last.inputs, inputs) ? last.pool : null;
}

export interface MfsPoolState {
  /** The pool; empty while a large one is still being built (see `ready`). */
  pool: MfsTransaction[];
  ready: boolean;
  /** How far a large pool is built, 0 to 1. */
  progress: number;
  /** Statement records of the three stores in all. */
  recordCount: number;
  nagad: readonly NagadRecord[];
  bkash: readonly BkashRecord[];
  roket: readonly RoketRecord[];
}

/** The pool of the three stores' filtered lists: what the fraud views read. */
export function useMfsPool(): MfsPoolState {
  const { globallyFilteredBkashRecords: bkash } = useBkashContext();
  const { globallyFilteredNagadRecords: nagad } = useNagadContext();
  const { filteredRoketRecords: roket } = useRoketContext();
  return useMfsPoolOf(bkash, nagad, roket);
}

/** The pool of any three statement lists (the dashboard counts the transfers of all loaded rows). */
export function useMfsPoolOf(bkash: readonly BkashRecord[], nagad: readonly NagadRecord[], roket: readonly RoketRecord[]): MfsPoolState {
  const [inputs, setInputs] = useState<Inputs>(() => ({ bkash, nagad, roket }));
  useEffect(() => {
    if (same(inputs, { bkash, nagad, roket })) return;
    // Emptied stores show at once; other changes settle first.
    const empty = bkash.length + nagad.length + roket.length === 0;
    const id = setTimeout(() => setInputs({ bkash, nagad, roket }), empty ? 0 : POOL_SETTLE_MS);
    return () => clearTimeout(id);
  }, [bkash, nagad, roket, inputs]);

  const atOnce = useMemo(() => {
    const known = remembered(inputs);
    if (known || sizeOf(inputs) > AT_ONCE_RECORDS) return known;
    const pool = normalizeMfsTransactions(inputs.bkash, inputs.nagad, inputs.roket);
    last = { inputs, pool };
    return pool;
  }, [inputs]);
  const [built, setBuilt] = useState<{ inputs: Inputs; pool: MfsTransaction[] } | null>(null);
  const [progress, setProgress] = useState(0);
  useEffect(() => {
    if (atOnce) return;
    const steps = normalizeMfsTransactionsInSteps(inputs.bkash, inputs.nagad, inputs.roket);
    let timer: ReturnType<typeof setTimeout>;
    const run = () => {
      const start = performance.now();
      for (;;) {
        const r = steps.next();
        if (r.done) {
          last = { inputs, pool: r.value };
          setBuilt({ inputs, pool: r.value });
          return;
        }
        if (performance.now() - start >= SLICE_MS) {
          setProgress(r.value);
          break;
        }
      }
      timer = setTimeout(run, 0);
    };
    setProgress(0);
    timer = setTimeout(run, 0);
    return () => clearTimeout(timer);
  }, [inputs, atOnce]);

  const pool = atOnce ?? (built && same(built.inputs, inputs) ? built.pool : null);
  return {
    pool: pool ?? EMPTY, ready: pool !== null, progress: pool ? 1 : progress,
    recordCount: sizeOf(inputs), nagad: inputs.nagad, bkash: inputs.bkash, roket: inputs.roket,
  };
}

const EMPTY: MfsTransaction[] = [];
