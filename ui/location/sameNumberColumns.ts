// Same-number detection on a module worker: the fields the scan reads are
// taken from the records in slices into joined texts (a few strings and
// buffers cross, not a million objects), the worker runs the one detection
// over them and answers with the groups and their record positions, and
// this thread turns those into entries over its own records. Where no
// worker starts, or one fails, the scan runs here in slices.
import { TextColumnBuilder, textAt, type TextColumn } from '../towers/towerIndex';
import { recordTime } from './lacTime';
import {
  entriesOfGroups, sameNumberGroupSteps, scanSameNumbersSliced, type SameNumberGroup, type SameNumberGroups, type SameNumberOptions,
  type SameNumberScan, type SameNumberSource,
} from './sameNumber';
import { CancelledRun, type TimeSlicer } from './timeSlicer';

/** The scan's fields of every record, as texts ('' for none) and times. */
export interface SameNumberColumns {
  count: number;
  a: TextColumn;
  b: TextColumn;
  activity: TextColumn;
  /** Only where the options name place fields. */
  places: [TextColumn, TextColumn] | null;
  /** The time values that are texts ('' elsewhere); their times are read on the worker. */
  timeTexts: TextColumn;
  /** 1 where the time value is not a text: its time is in `times`. */
  timeGiven: Uint8Array;
  times: Float64Array;
}

// `String` of the value, as `normalizeBdNumber` and the scan's own text rule read it.
const asText = (v: unknown) => (v == null ? '' : typeof v === 'string' ? v : String(v));

/** Records read per step of `sameNumberColumnSteps`. */
const COLUMN_STEP = 8192;

/** The columns of the records, in steps that yield the share done. */
export function* sameNumberColumnSteps<R>(records: readonly R[], o: SameNumberOptions): Generator<number, SameNumberColumns, void> {
  const n = records.length;
  const a = new TextColumnBuilder();
  const b = new TextColumnBuilder();
  const activity = new TextColumnBuilder();
  const places = o.placeFields ? [new TextColumnBuilder(), new TextColumnBuilder()] as const : null;
  const timeTexts = new TextColumnBuilder();
  const timeGiven = new Uint8Array(n);
  const times = new Float64Array(n);
  for (let from = 0; from < n; from += COLUMN_STEP) {
    const to = Math.min(n, from + COLUMN_STEP);
    for (let i = from; i < to; i++) {
      const r = records[i] as Record<string, unknown>;
      a.add(asText(r[o.aField]));
      b.add(asText(r[o.bField]));
      activity.add(asText(r[o.activityField]));
      if (places && o.placeFields) {
        places[0].add(asText(r[o.placeFields[0]]));
        places[1].add(asText(r[o.placeFields[1]]));
      }
      const t = r[o.timeField];
      if (typeof t === 'string') {
        timeTexts.add(t);
      } else {
        timeTexts.add('');
        timeGiven[i] = 1;
        times[i] = recordTime(t);
      }
    }
    if (to < n) yield to / n;
  }
  return {
    count: n, a: a.build(), b: b.build(), activity: activity.build(), places: places ? [places[0].build(), places[1].build()] : null,
    timeTexts: timeTexts.build(), timeGiven, times,
  };
}

/** The buffers of the columns, for the transfer list. */
function columnTransfer(c: SameNumberColumns): ArrayBuffer[] {
  const texts = [c.a, c.b, c.activity, c.timeTexts, ...(c.places ?? [])];
  return [...texts.map((t) => t.ends.buffer), c.timeGiven.buffer, c.times.buffer] as ArrayBuffer[];
}

/** The columns as the scan's source. */
export function columnSource(c: SameNumberColumns): SameNumberSource {
  return {
    count: c.count,
    a: (i) => textAt(c.a, i),
    b: (i) => textAt(c.b, i),
    activity: (i) => textAt(c.activity, i),
    place: (i, k) => (c.places ? textAt(c.places[k], i) : ''),
    time: (i) => (c.timeGiven[i] ? c.times[i] : recordTime(textAt(c.timeTexts, i))),
  };
}

export interface SameNumberRequest {
  columns: SameNumberColumns;
  options: SameNumberOptions;
}

export type SameNumberReply =
  | { type: 'groups'; scopeCount: number; groups: SameNumberGroup[]; positions: Int32Array }
  | { type: 'failed'; message: string };

/** The worker's answer to one request, with the buffer to transfer. */
export function sameNumberJob(request: SameNumberRequest): { reply: SameNumberReply; transfer: ArrayBuffer[] } {
  try {
    const steps = sameNumberGroupSteps(columnSource(request.columns), request.options);
    let r = steps.next();
    while (!r.done) r = steps.next();
    const { scopeCount, groups, positions } = r.value;
    return { reply: { type: 'groups', scopeCount, groups, positions }, transfer: [positions.buffer as ArrayBuffer] };
  } catch (err) {
    return { reply: { type: 'failed', message: err instanceof Error ? `${err.name}: ${err.message}` : String(err) }, transfer: [] };
  }
}

export function createSameNumberWorker(): Worker {
  return new Worker(new URL('./sameNumberWorker.ts', import.meta.url), { type: 'module' });
}

function defaultWorker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return createSameNumberWorker();
  } catch {
    return null;
  }
}

/** Drives steps in the slicer's slices; a cancelled slicer ends the run with `CancelledRun`. */
async function sliced<T>(steps: Generator<number, T, void>, slicer: TimeSlicer, onProgress?: (done: number) => void, share: [number, number] = [0, 1]): Promise<T> {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
    if (slicer.due()) {
      onProgress?.(share[0] + (share[1] - share[0]) * r.value);
      await slicer.pause();
    }
  }
}

/** The groups from the worker; rejects when it fails, or with `CancelledRun` once the slicer is cancelled. */
function askWorker(worker: Worker, request: SameNumberRequest, slicer: TimeSlicer): Promise<SameNumberGroups> {
  return new Promise<SameNumberGroups>((resolve, reject) => {
    // A newer scan cancels this one: the worker is ended at the next look.
    const watch = setInterval(() => {
      if (slicer.cancelled) {
        clearInterval(watch);
        reject(new CancelledRun());
      }
    }, 50);
    const done = (f: () => void) => {
      clearInterval(watch);
      f();
    };
    worker.onmessage = (event: MessageEvent) => {
      const reply = event.data as SameNumberReply;
      done(() => (reply.type === 'groups' ? resolve(reply) : reject(new Error(reply.message))));
    };
    worker.onerror = (event: ErrorEvent) => {
      event.preventDefault?.();
      done(() => reject(new Error(event.message || 'the same-number worker did not start')));
    };
    worker.onmessageerror = () => done(() => reject(new Error('the answer of the same-number worker could not be read')));
    worker.postMessage(request, columnTransfer(request.columns));
  });
}

export interface WorkerScanOptions {
  /** Starts the worker; null where none can run (as under jsdom): the scan then runs on this thread in slices. */
  createWorker?: () => Worker | null;
}

/**
 * The detection with the scan on a worker: the same answer as
 * `scanSameNumbersSliced`, which runs instead where no worker starts or the
 * worker fails. `onProgress` gets the share done of the work on this thread.
 */
export async function scanSameNumbersOnWorker<R>(
  records: readonly R[],
  o: SameNumberOptions,
  slicer: TimeSlicer,
  onProgress?: (done: number) => void,
  options: WorkerScanOptions = {},
): Promise<SameNumberScan<R>> {
  const worker = (options.createWorker ?? defaultWorker)();
  if (!worker) return scanSameNumbersSliced(records, o, slicer, onProgress);
  let groups: SameNumberGroups;
  try {
    const columns = await sliced(sameNumberColumnSteps(records, o), slicer, onProgress, [0, 0.4]);
    groups = await askWorker(worker, { columns, options: { ...o } }, slicer);
  } catch (err) {
    if (err instanceof CancelledRun || slicer.cancelled) throw err instanceof CancelledRun ? err : new CancelledRun();
    console.warn('⚠️ Same-number worker failed; scanning on this thread:', err instanceof Error ? err.message : err);
    return scanSameNumbersSliced(records, o, slicer, onProgress);
  } finally {
    worker.terminate();
  }
  const scan = await sliced(entriesOfGroups(records, groups), slicer, onProgress, [0.9, 1]);
  slicer.finish();
  return scan;
}
