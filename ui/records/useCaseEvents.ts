// The case model's store hook (React): the events of one store's record list,
// made once per change of the list (kept with the list, so every view that
// asks shares them) and, for a large list, in slices that leave the window
// free to paint.
import { useEffect, useState } from 'react';
import { runSliced } from '../base/slicedWork';
import { caseEventSteps, caseEventsOf, type CaseCdrFields, type CaseEvent, type CaseEventSource, type CaseLacFields, type CaseSmsFields } from './caseModel';

/** Below this many records the events are made at once. */
export const CASE_EVENTS_AT_ONCE = 20_000;

type FieldsOf<S extends CaseEventSource> = S extends 'cdr' ? CaseCdrFields : S extends 'sms' ? CaseSmsFields : CaseLacFields;

export function useCaseEvents<S extends CaseEventSource>(source: S, records: readonly FieldsOf<S>[]): { events: readonly CaseEvent[] | null; progress: number } {
  const small = records.length <= CASE_EVENTS_AT_ONCE;
  const [state, setState] = useState<{ from: readonly object[] | null; events: readonly CaseEvent[] | null; progress: number }>({ from: null, events: null, progress: 0 });
  useEffect(() => {
    if (small) return;
    const controller = new AbortController();
    setState({ from: null, events: null, progress: 0 });
    runSliced(caseEventSteps(source, records), {
      signal: controller.signal,
      onProgress: (progress) => setState({ from: null, events: null, progress }),
    }).then(
      (events) => !controller.signal.aborted && setState({ from: records, events, progress: 1 }),
      (e: unknown) => (e as Error).name !== 'AbortError' && console.error('Case events failed:', e),
    );
    return () => controller.abort();
  }, [source, records, small]);
  if (small) return { events: caseEventsOf(source, records), progress: 1 };
  return state.from === records ? { events: state.events, progress: 1 } : { events: null, progress: state.progress };
}
