// One table of distinct texts, each named by a small id: record columns keep
// the ids (an Int32Array) instead of a string per row, and a worker gets the
// texts once as UTF-16 code units beside the ids, both transferred. The table
// only grows, so an id read once names the same text for the table's life.

/** The distinct texts by id; grows as texts are added. */
export class TextTable {
  readonly texts: string[] = [];
  // Ids by text in maps sharded by the last characters: one map of hundreds
  // of thousands of texts rehashes them all at once as it grows, a long stop.
  private readonly shards: Map<string, number>[] = Array.from({ length: 64 }, () => new Map());
  // Code units of the texts, added with each text: a copy for a worker is then one slice, never a long stop.
  private codes = new Uint16Array(1 << 12);
  private used = 0;
  private readonly starts: number[] = [0];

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
      if (this.used + t.length > this.codes.length) {
        let size = this.codes.length * 2;
        while (size < this.used + t.length) size *= 2;
        const grown = new Uint16Array(size);
        grown.set(this.codes.subarray(0, this.used));
        this.codes = grown;
      }
      for (let c = 0; c < t.length; c++) this.codes[this.used++] = t.charCodeAt(c);
      this.starts.push(this.used);
    }
    return k;
  }

  /** The id of a text, or -1 when the table does not hold it. */
  idOf(t: string): number {
    return this.shardOf(t).get(t) ?? -1;
  }

  /**
   * Copies of the texts as UTF-16 code units one after another (text id from
   * `textStarts[id]` to `textStarts[id + 1]`), for a worker: a posted string
   * array is copied on the page thread, typed arrays are transferred.
   */
  copies(): TextCodes {
    return { textCodes: this.codes.slice(0, this.used), textStarts: Uint32Array.from(this.starts) };
  }
}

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
