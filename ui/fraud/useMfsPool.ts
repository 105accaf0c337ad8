// The pool the fraud views share, built from the three statement stores'
// filtered lists. Changes that come in quick succession (a search typed in a
// statement view) are gathered for a moment and build one pool; the pool of
// the same three lists is built once and shared, so its index is too.
import { useEffect, useMemo, useState } from 'react';
import { useBkashContext, useNagadContext, useRoketContext, type BkashRecord, type NagadRecord, type RoketRecord } from '../mobile_money';
import { normalizeMfsTransactions, type MfsTransaction } from './mfsTransactions';

export const POOL_SETTLE_MS = 250;

interface Inputs {
  bkash: readonly BkashRecord[];
  nagad: readonly NagadRecord[];
  roket: readonly RoketRecord[];
}

let last: { inputs: Inputs; pool: MfsTransaction[] } | null = null;

function poolOf(inputs: Inputs): MfsTransaction[] {
  if (last && last.inputs.bkash === inputs.bkash && last.inputs.nagad === inputs.nagad && last.inputs.roket === inputs.roket) return last.pool;
  const pool = normalizeMfsTransactions(inputs.bkash, inputs.nagad, inputs.roket);
  last = { inputs, pool };
  return pool;
}

export interface MfsPoolState {
  pool: MfsTransaction[];
  /** Statement records of the three stores in all, before any settling. */
  recordCount: number;
  nagad: readonly NagadRecord[];
  bkash: readonly BkashRecord[];
  roket: readonly RoketRecord[];
}

export function useMfsPool(): MfsPoolState {
  const { globallyFilteredBkashRecords: bkash } = useBkashContext();
  const { globallyFilteredNagadRecords: nagad } = useNagadContext();
  const { filteredRoketRecords: roket } = useRoketContext();
  const [inputs, setInputs] = useState<Inputs>(() => ({ bkash, nagad, roket }));
  useEffect(() => {
    if (inputs.bkash === bkash && inputs.nagad === nagad && inputs.roket === roket) return;
    // Emptied stores show at once; other changes settle first.
    const empty = bkash.length + nagad.length + roket.length === 0;
    const id = setTimeout(() => setInputs({ bkash, nagad, roket }), empty ? 0 : POOL_SETTLE_MS);
    return () => clearTimeout(id);
  }, [bkash, nagad, roket, inputs]);
  const pool = useMemo(() => poolOf(inputs), [inputs]);
  return { pool, recordCount: inputs.bkash.length + inputs.nagad.length + inputs.roket.length, nagad: inputs.nagad, bkash: inputs.bkash, roket: inputs.roket };
}
