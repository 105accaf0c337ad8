// One table of distinct texts, each named by a small id: record columns keep
// the ids (an Int32Array) instead of a string per row, and a worker gets the
// texts once as UTF-16 code units beside the ids, both transferred, or the
// texts the table gained since its last part (`mirror`). The table only
// grows, so an id read once names the same text for the table's life.

export interface TextTableOptions {
  /** Id 0 names the empty text from the start, so a column reads 0 as "no text". */
  blankFirst?: boolean;
  /** Keeps the texts' code units as they are added, for `copies` (a table never sent whole to a worker goes without). */
  codes?: boolean;
}

/** The distinct texts by id; grows as texts are added. */
export class TextTable {
  readonly texts: string[] = [];
  // Ids by text in maps sharded by the last characters: one map of hundreds
  // of thousands of texts rehashes them all at once as it grows, a long stop.
  private readonly shards: Map<string, number>[] = Array.from({ length: 64 }, () => new Map());
  // Code units of the texts, added with each text: a copy for a worker is then one slice, never a long stop.
  private codes: Uint16Array | null;
  private used = 0;
  private readonly starts: number[] = [0];
  // Per id, the id of its trimmed form; -1 until asked for (or given by `mirror`).
  private trimmedOf = new Int32Array(0);

  constructor(options: TextTableOptions = {}) {
    this.codes = options.codes === false ? null : new Uint16Array(1 << 12);
    if (options.blankFirst) this.id('');
  }

  private shardOf(t: string) {
    const l = t.length;
    return this.shards[l === 0 ? 0 : (t.charCodeAt(l - 1) * 7 + (l > 1 ? t.charCodeAt(l - 2) : 0) * 3 + l) & 63];
  }

  get count(): number {
    return this.texts.length;
  }

  /** The id of a text, added when new. */
  id(t: string): number {
    const shard = this.shardOf(t);
    let k = shard.get(t);
    if (k === undefined) {
      k = this.texts.length;
      shard.set(t, k);
      this.texts.push(t);
      if (this.codes) this.addCodes(t);
    }
    return k;
  }

  private addCodes(t: string) {
    let codes = this.codes!;
    if (this.used + t.length > codes.length) {
      let size = codes.length * 2;
      while (size < this.used + t.length) size *= 2;
      const grown = new Uint16Array(size);
      grown.set(codes.subarray(0, this.used));
      this.codes = codes = grown;
    }
    for (let c = 0; c < t.length; c++) codes[this.used++] = t.charCodeAt(c);
    this.starts.push(this.used);
  }

  /**
   * The texts added from id `mark` on, in id order: what a copy of the table
   * elsewhere holding the first `mark` texts lacks (a worker's table sends
   * each batch's new texts this way; `count` is the next mark).
   */
  textsSince(mark: number): string[] {
    return this.texts.slice(mark, this.texts.length);
  }

  /** The id of a text, or -1 when the table does not hold it. */
  idOf(t: string): number {
    return this.shardOf(t).get(t) ?? -1;
  }

  private trimmedSlots(size: number) {
    if (this.trimmedOf.length >= size) return;
    const grown = new Int32Array(Math.max(size, this.trimmedOf.length * 2, 1024)).fill(-1);
    grown.set(this.trimmedOf);
    this.trimmedOf = grown;
  }

  /** The id of the text without its surrounding white space (trimming may add that text). */
  trimmed(id: number): number {
    this.trimmedSlots(id + 1);
    let t = this.trimmedOf[id];
    if (t < 0) {
      const s = this.texts[id];
      const trimmed = s.trim();
      t = trimmed === s ? id : this.id(trimmed);
      this.trimmedSlots(this.texts.length);
      this.trimmedOf[id] = t;
    }
    return t;
  }

  /** The ids of the trimmed forms of the texts from `from` on (the texts trimming adds are their own forms). */
  trimmedFrom(from: number): Int32Array {
    for (let id = from; id < this.texts.length; id++) this.trimmed(id);
    return this.trimmedOf.slice(from, this.texts.length);
  }

  /**
   * Appends the texts another table gained since the last part it sent, with
   * the ids of their trimmed forms (a worker's copy: it adds no text of its
   * own, so the ids of both tables agree).
   */
  mirror(texts: readonly string[], trimmedOf: ArrayLike<number>): void {
    for (let k = 0; k < texts.length; k++) {
      const id = this.id(texts[k]);
      this.trimmedSlots(id + 1);
      this.trimmedOf[id] = trimmedOf[k];
    }
  }

  /**
   * Copies of the texts as UTF-16 code units one after another (text id from
   * `textStarts[id]` to `textStarts[id + 1]`), for a worker: a posted string
   * array is copied on the page thread, typed arrays are transferred.
   */
  copies(): TextCodes {
    if (!this.codes) throw new Error('This text table keeps no code units to copy.');
    return { textCodes: this.codes.slice(0, this.used), textStarts: Uint32Array.from(this.starts) };
  }
}

/** A field's value as the trimmed text columns and scans key it by: "" for none. */
export const trimmedText = (v: unknown): string => (v == null ? '' : String(v).trim());

/** A text table as code units and each text's start (`TextTable.copies`). */
export interface TextCodes {
  textCodes: Uint16Array;
  textStarts: Uint32Array;
}

/** The texts of a worker's copy: read one id at a time from the code units. */
export interface TextReader {
  readonly count: number;
  text(id: number): string;
}

export function textReader(codes: Uint16Array, starts: Uint32Array): TextReader {
  return {
    count: starts.length - 1,
    text(id) {
      let out = '';
      for (let at = starts[id], end = starts[id + 1]; at < end; at += 4096) {
        out += String.fromCharCode.apply(null, codes.subarray(at, Math.min(end, at + 4096)) as unknown as number[]);
      }
      return out;
    },
  };
}
