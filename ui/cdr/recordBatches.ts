// Records in the compact form they cross between threads: per batch the
// texts in one block (a run of equal values once) and, per record and field,
// the position of its text (typed arrays, moved, not copied). A structured
// clone of the objects themselves costs both threads far more (measured in
// the desktop window: about 45 us a record to send, blocks of 100-400 ms per
// 4,096 received); each text of this form's block is sliced once.

/** Records per batch: a batch is turned into records in a few milliseconds. */
export const RECORD_BATCH = 2048;

export interface RecordBatch {
  count: number;
  /** The record's keys, in the order they are set. */
  keys: string[];
  /** Per key: true where its values are numbers, false where texts. */
  numeric: boolean[];
  /** Text i is text.slice(textOffsets[i], textOffsets[i + 1]). */
  text: string;
  textOffsets: Uint32Array;
  /** Record r's value of text key j (the j-th text key): texts[textIds[r * textKeys + j]]. */
  textIds: Uint32Array;
  /** Record r's value of number key j: numbers[r * numberKeys + j]. */
  numbers: Float64Array;
  /** Any value per record the batch carries beside the records (the CDR time). */
  extra: Float64Array;
}

/** The record objects themselves, for a batch whose records differ in shape. */
export interface PlainRecordBatch {
  count: number;
  plain: Record<string, unknown>[];
  extra: Float64Array;
}

export type AnyRecordBatch = RecordBatch | PlainRecordBatch;

export function recordBatchBuffers(batch: AnyRecordBatch): ArrayBuffer[] {
  if ('plain' in batch) return [batch.extra.buffer as ArrayBuffer];
  return [batch.textOffsets, batch.textIds, batch.numbers, batch.extra].map((a) => a.buffer as ArrayBuffer);
}

/**
 * The records [from, to) as one batch. Every record must have the first
 * one's keys, each a text or a number as in the first; otherwise the batch
 * carries the objects as they are, so nothing is ever changed on the way.
 */
export function encodeRecords(records: readonly object[], extra: ArrayLike<number>, from: number, to: number): AnyRecordBatch {
  const count = to - from;
  const extras = new Float64Array(count);
  for (let i = 0; i < count; i++) extras[i] = extra[from + i];
  const plain = (): PlainRecordBatch => ({ count, plain: records.slice(from, to) as Record<string, unknown>[], extra: extras });
  if (count === 0) return plain();
  const first = records[from] as Record<string, unknown>;
  const keys = Object.keys(first);
  const numeric = keys.map((k) => typeof first[k] === 'number');
  if (keys.some((k, j) => !numeric[j] && typeof first[k] !== 'string')) return plain();
  const textKeys = keys.filter((_, j) => !numeric[j]);
  const numberKeys = keys.filter((_, j) => numeric[j]);
  const nt = textKeys.length;
  const nn = numberKeys.length;
  const textIds = new Uint32Array(count * nt);
  const numbers = new Float64Array(count * nn);
  // A value equal to the record before's of the same key is not written again
  // (a file's records mostly share their provider, subscriber, usage and cell
  // in runs): cheaper than a table of every text, and just as exact.
  const texts: string[] = [];
  const last: unknown[] = new Array<unknown>(nt).fill(undefined);
  const lastId = new Uint32Array(nt);
  for (let i = 0; i < count; i++) {
    const r = records[from + i] as Record<string, unknown>;
    if (i > 0) {
      let own = 0;
      for (const k in r) if (Object.prototype.hasOwnProperty.call(r, k)) own++;
      if (own !== keys.length) return plain();
    }
    const row = i * nt;
    for (let j = 0; j < nt; j++) {
      const v = r[textKeys[j]];
      if (v === last[j]) {
        textIds[row + j] = lastId[j];
        continue;
      }
      if (typeof v !== 'string') return plain();
      last[j] = v;
      lastId[j] = texts.length;
      textIds[row + j] = texts.length;
      texts.push(v);
    }
    for (let j = 0; j < nn; j++) {
      const v = r[numberKeys[j]];
      if (typeof v !== 'number') return plain();
      numbers[i * nn + j] = v;
    }
  }
  const textOffsets = new Uint32Array(texts.length + 1);
  let at = 0;
  for (let i = 0; i < texts.length; i++) textOffsets[i + 1] = at += texts[i].length;
  return { count, keys, numeric, text: texts.join(''), textOffsets, textIds, numbers, extra: extras };
}

/** The records of a batch, appended to `out`; their extra values appended to `extra`. */
export function decodeRecords<R>(batch: AnyRecordBatch, out: R[], extra: number[]): void {
  for (let i = 0; i < batch.count; i++) extra.push(batch.extra[i]);
  if ('plain' in batch) {
    for (const r of batch.plain) out.push(r as R);
    return;
  }
  const { count, keys, numeric, text, textOffsets, textIds, numbers } = batch;
  const texts = new Array<string>(textOffsets.length - 1);
  for (let i = 0; i < texts.length; i++) texts[i] = text.slice(textOffsets[i], textOffsets[i + 1]);
  const nt = numeric.filter((x) => !x).length;
  const nn = keys.length - nt;
  // Per key: its column among the texts (>= 0) or among the numbers (-1 - column).
  const slot: number[] = [];
  let t = 0;
  let m = 0;
  for (let j = 0; j < keys.length; j++) slot.push(numeric[j] ? -1 - m++ : t++);
  const k = keys.length;
  for (let i = 0; i < count; i++) {
    const r: Record<string, unknown> = {};
    for (let j = 0; j < k; j++) {
      const s = slot[j];
      r[keys[j]] = s >= 0 ? texts[textIds[i * nt + s]] : numbers[i * nn - 1 - s];
    }
    out.push(r as R);
  }
}
