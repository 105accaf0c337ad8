// The WebAssembly workbook reader (built from src/sheet_reader): reads the
// first sheet of an .xlsx, or delimited text, into cell batches. Archive
// members are inflated on this thread piece by piece (the platform's
// inflater in the window, fflate under Node), so neither the archive's sheet
// XML nor the rows are ever held whole here.
import { CellKind, type CellBatch, type SharedTexts, type SheetRange } from './sheetCells';
import { delimitedLayout, forcedText } from './delimitedCells';
import { textBytesAsUtf8 } from './textEncoding';
import { Inflate } from 'fflate';
import { wasmBytes } from '../base/wasmBytes';

interface ReaderExports {
  memory: WebAssembly.Memory;
  sr_alloc(size: number): number;
  sr_free(ptr: number): void;
  sr_open_archive(ptr: number, size: number): number;
  sr_next_member(): number;
  sr_member_count(): number;
  sr_member_method(i: number): number;
  sr_member_offset(i: number): number;
  sr_member_compressed(i: number): number;
  sr_member_size(i: number): number;
  sr_member_crc(i: number): number;
  sr_member_name(i: number): number;
  sr_member_name_bytes(i: number): number;
  sr_member_encrypted(i: number): number;
  sr_crc32(crc: number, ptr: number, size: number): number;
  sr_end_member(): number;
  sr_begin_delimited(separator: number): number;
  sr_end_delimited(): number;
  sr_feed(ptr: number, size: number): number;
  sr_message(): number;
  sr_message_bytes(): number;
  sr_has_batch(): number;
  sr_pop_batch(): void;
  sr_batch_rows(): number;
  sr_batch_cells(): number;
  sr_batch_row_index(): number;
  sr_batch_row_start(): number;
  sr_batch_cols(): number;
  sr_batch_kinds(): number;
  sr_batch_numbers(): number;
  sr_batch_text(): number;
  sr_batch_text_bytes(): number;
  sr_batch_text_offsets(): number;
  sr_batch_texts(): number;
  sr_shared_text(): number;
  sr_shared_text_bytes(): number;
  sr_shared_offsets(): number;
  sr_shared_count(): number;
  sr_has_sheet(): number;
  sr_has_range(): number;
  sr_first_row(): number;
  sr_last_row(): number;
  sr_first_col(): number;
  sr_last_col(): number;
}

/** A file the reader refuses, with the message the panel shows. */
export class SheetRefusal extends Error {
  override name = 'SheetRefusal';
}

/** The file is in a form this reader leaves to the general reader. */
export const LEAVE_TO_GENERAL_READER = 'general-reader' as const;
/** The workbook has no sheet at all. */
export const NO_SHEET = 'no-sheet' as const;

export interface SheetSink {
  shared(texts: SharedTexts): void;
  batch(batch: CellBatch, progress: number): void;
  /**
   * The batches sent so far are void: the file goes to the general reader
   * after all, which delivers every row again. Every row is kept from one
   * reading only.
   */
  withdraw?(): void;
  /**
   * Asked between pieces of input: a promise holds the reading until it
   * settles (the page has a word to say on the rows sent so far).
   */
  pause?(): Promise<void> | undefined;
  /**
   * Asked before each batch: true when `batch` reads it during the call and
   * keeps nothing of it. The batch's arrays are then views of the reader's
   * own memory, valid only during the call, instead of copies made for it.
   */
  borrows?(): boolean;
}

const wasmUrl = new URL('./generated/sheet_reader.wasm', import.meta.url);
let modulePromise: Promise<WebAssembly.Module> | null = null;


function readerModule(): Promise<WebAssembly.Module> {
  modulePromise ??= wasmBytes(wasmUrl, 'The workbook reader').then((bytes) => WebAssembly.compile(bytes as BufferSource));
  modulePromise.catch(() => (modulePromise = null));
  return modulePromise;
}

const PIECE = 1 << 20;
const OK = 0;
const FAILED = 1;

class Reader {
  private readonly x: ReaderExports;
  private scratch = 0;
  private sharedSent = 0;
  private readonly decoder = new TextDecoder();
  /** Whether a batch went to the sink. */
  sent = false;
  constructor(instance: WebAssembly.Instance, private readonly sink: SheetSink) {
    this.x = instance.exports as unknown as ReaderExports;
    this.scratch = this.x.sr_alloc(PIECE);
  }

  private bytes(ptr: number, length: number): Uint8Array {
    return new Uint8Array(this.x.memory.buffer, ptr, length);
  }

  message(): string {
    return new TextDecoder().decode(this.bytes(this.x.sr_message(), this.x.sr_message_bytes()));
  }

  /** OK, or throws the refusal; the general reader's share is reported as false. */
  check(status: number): boolean {
    if (status === OK) return true;
    if (status === FAILED) throw new SheetRefusal(this.message());
    return false;
  }

  feed(data: Uint8Array, progress: () => number, delimited: ((b: CellBatch) => CellBatch) | null): boolean {
    for (let at = 0; at < data.length; at += PIECE) {
      const piece = data.subarray(at, Math.min(data.length, at + PIECE));
      this.bytes(this.scratch, piece.length).set(piece);
      if (!this.check(this.x.sr_feed(this.scratch, piece.length))) return false;
      this.drain(progress(), delimited);
    }
    return true;
  }

  /** The running CRC-32 of `data` after `crc`, worked out by the module. */
  crc(crc: number, data: Uint8Array): number {
    for (let at = 0; at < data.length; at += PIECE) {
      const piece = data.subarray(at, Math.min(data.length, at + PIECE));
      this.bytes(this.scratch, piece.length).set(piece);
      crc = this.x.sr_crc32(crc, this.scratch, piece.length) >>> 0;
    }
    return crc;
  }

  drain(progress: number, delimited: ((b: CellBatch) => CellBatch) | null): void {
    const x = this.x;
    while (x.sr_has_batch()) {
      const rows = x.sr_batch_rows();
      const cells = x.sr_batch_cells();
      const texts = x.sr_batch_texts();
      const buffer = x.memory.buffer;
      // A sink that reads the batch at once reads it in the module's memory; else it is copied
      // out once, and the copies are then moved, not copied, to the interface thread.
      const lent = this.sink.borrows?.() === true;
      const own = <A extends Uint32Array | Uint16Array | Uint8Array | Float64Array>(view: A): A => (lent ? view : (view.slice() as A));
      const batch: CellBatch = {
        rowIndex: own(new Uint32Array(buffer, x.sr_batch_row_index(), rows)),
        rowCellStart: own(new Uint32Array(buffer, x.sr_batch_row_start(), rows + 1)),
        cellCol: own(new Uint16Array(buffer, x.sr_batch_cols(), cells)),
        cellKind: own(new Uint8Array(buffer, x.sr_batch_kinds(), cells)),
        cellNumber: own(new Float64Array(buffer, x.sr_batch_numbers(), cells)),
        text: this.decoder.decode(new Uint8Array(buffer, x.sr_batch_text(), x.sr_batch_text_bytes())),
        textOffsets: own(new Uint32Array(buffer, x.sr_batch_text_offsets(), texts + 1)),
      };
      this.sent = true;
      if (lent) {
        // The views stay good until the batch is let go in the module.
        this.sink.batch(delimited ? delimited(batch) : batch, progress);
        x.sr_pop_batch();
      } else {
        x.sr_pop_batch();
        this.sink.batch(delimited ? delimited(batch) : batch, progress);
      }
    }
  }

  sendShared(): void {
    const x = this.x;
    const count = x.sr_shared_count();
    if (count <= this.sharedSent) return;
    this.sharedSent = count;
    const buffer = x.memory.buffer;
    this.sink.shared({
      text: new TextDecoder().decode(new Uint8Array(buffer, x.sr_shared_text(), x.sr_shared_text_bytes())),
      offsets: new Uint32Array(buffer, x.sr_shared_offsets(), count + 1).slice(),
    });
  }

  range(): SheetRange | null | typeof NO_SHEET {
    const x = this.x;
    if (!x.sr_has_sheet()) return NO_SHEET;
    if (!x.sr_has_range()) return null;
    return { firstRow: x.sr_first_row(), lastRow: x.sr_last_row(), firstCol: x.sr_first_col(), lastCol: x.sr_last_col() };
  }
}

function isArchive(b: Uint8Array): boolean {
  return b.length >= 4 && b[0] === 0x50 && b[1] === 0x4b && b[2] < 0x09 && b[3] < 0x09;
}

/**
 * Whether text with these first bytes is read as delimited text by the
 * general reader too; other openings (markup, SYLK, DIF, RTF, a leading
 * blank, dBASE-like headers) keep going to it.
 */
function opensAsDelimitedText(b: Uint8Array): boolean {
  if (b.length === 0) return false;
  const [b0, b1, b2, b3] = [b[0], b[1] ?? 0, b[2] ?? 0, b[3] ?? 0];
  if (b0 <= 0x20 || b0 === 0x3c || b0 === 0x7b) return false;
  if (b0 === 0x49 && (b1 === 0x44 || b1 === 0x49)) return false;
  if (b0 === 0x54 && b1 === 0x41 && b2 === 0x42 && b3 === 0x4c) return false;
  if (b0 === 0x50) return false;
  if (b0 === 0xef && b3 === 0x3c) return false;
  if ((b0 === 0x30 || b0 === 0x31) && b2 <= 12 && b3 <= 31) return false;
  const head = new TextDecoder().decode(b.subarray(0, 19));
  return head !== 'socialcalc:version:';
}

/**
 * A delimited batch's fields as written: texts, never numbers or dates, so
 * leading zeros and long identifiers stay as the file has them ("01711000111",
 * "8988011234567890123"); the importers read a number only where a field is
 * one. Excel's forced-text form ="00123" gives the text inside it.
 */
function delimitedTexts(b: CellBatch): CellBatch {
  let forced = false;
  for (let k = 0; k < b.cellKind.length && !forced; k++) {
    if (b.cellKind[k] !== CellKind.Text) continue;
    const i = b.cellNumber[k];
    forced = b.text.charCodeAt(b.textOffsets[i]) === 0x3d;
  }
  if (!forced) return b;
  const texts: string[] = [];
  for (let k = 0; k < b.cellKind.length; k++) {
    if (b.cellKind[k] !== CellKind.Text) continue;
    const i = b.cellNumber[k];
    b.cellNumber[k] = texts.length;
    texts.push(forcedText(b.text.slice(b.textOffsets[i], b.textOffsets[i + 1])));
  }
  const offsets = new Uint32Array(texts.length + 1);
  let at = 0;
  for (let i = 0; i < texts.length; i++) offsets[i + 1] = at += texts[i].length;
  return { ...b, text: texts.join(''), textOffsets: offsets };
}

/**
 * Compressed input per piece handed to the inflater: one piece unpacks to at
 * most about 33 MB, even in a bomb, and usually to a few hundred kilobytes,
 * which the reader takes in one piece.
 */
const INFLATE_INPUT = 32_768;

const RUNS_IN_NODE = typeof process !== 'undefined' && !!process.versions?.node;

/** Which inflater unpacks the members: the window's own choice, or one named (tests compare the two). */
export type Inflater = 'window' | 'platform' | 'fflate';

/**
 * Unpacks a member, handing each piece to `take` as it comes; false when
 * `take` stopped it. In the window the platform's inflater is fed 32 KB at a
 * time (measured in the desktop window on a 90 MB sheet: 1.1 s, against
 * 2.3-3.3 s for fflate in 32 KB pushes and 4-5 s in 1 MB pushes); under
 * Node, where the platform's inflater hands out small pieces from its thread
 * pool, the synchronous fflate runs on this thread.
 *
 * Neither inflater's failure refuses the member by itself: the two fail at
 * different points of the same damage (bytes after the end of the deflate
 * data fail the platform's and pass fflate's; a cut in the last bits fails
 * fflate's and not the platform's), so what came out until then goes to the
 * reader, whose check of the listed size and CRC-32 at the member's end
 * decides on both paths alike. WebKit's inflater, failing on bytes after
 * the deflate data, also drops what it unpacked of the last piece: where the
 * platform's inflater fails, fflate unpacks the member again and the reader
 * gets what it had not yet had, so the window reads what fflate reads.
 */
async function inflatePieces(
  compressed: Uint8Array,
  method: number,
  take: (piece: Uint8Array) => boolean,
  inflater: Inflater,
  pause?: SheetSink['pause'],
): Promise<boolean> {
  if (method === 0) {
    // Stored: handed on a piece at a time, so a held reading holds between pieces.
    for (let at = 0; at < compressed.length; at += PIECE) {
      if (!take(compressed.subarray(at, Math.min(compressed.length, at + PIECE)))) return false;
      const held = pause?.();
      if (held) await held;
    }
    return true;
  }
  const platform = inflater === 'platform' || (inflater === 'window' && !RUNS_IN_NODE && typeof DecompressionStream !== 'undefined');
  if (!platform) return inflateByFflate(compressed, take, pause);
  const { ended, failed, out } = await inflateByPlatform(compressed, take, pause);
  if (!failed) return ended;
  let skip = out;
  return inflateByFflate(compressed, (piece) => {
    if (skip >= piece.length) {
      skip -= piece.length;
      return true;
    }
    const rest = skip > 0 ? piece.subarray(skip) : piece;
    skip = 0;
    return take(rest);
  });
}

/**
 * Frees a piece's memory at once, where it owns its whole buffer and the
 * platform can (a moved buffer leaves the old one empty): a collection of the
 * thread's heap may otherwise come only after hundreds of megabytes of pieces.
 */
function letGo(piece: Uint8Array): void {
  const buffer = piece.buffer as ArrayBuffer & { transfer?: (length: number) => ArrayBuffer };
  if (piece.byteOffset === 0 && piece.byteLength === buffer.byteLength && typeof buffer.transfer === 'function') buffer.transfer(0);
}

/**
 * The platform's inflater over `compressed`, pieces to `take`: `ended` false
 * when `take` stopped it, `failed` when the inflater failed after `out`
 * bytes. Exported for tests.
 */
export async function inflateByPlatform(
  compressed: Uint8Array,
  take: (piece: Uint8Array) => boolean,
  pause?: SheetSink['pause'],
): Promise<{ ended: boolean; failed: boolean; out: number }> {
  let at = 0;
  let out = 0;
  // Pulled one piece at a time, so a bomb never unpacks ahead of the reader.
  const source = new ReadableStream<Uint8Array>(
    {
      pull(controller) {
        if (at >= compressed.length) {
          controller.close();
          return;
        }
        const end = Math.min(compressed.length, at + INFLATE_INPUT);
        // A view, not a copy: the inflater takes a copy of the bytes of what it is given.
        controller.enqueue(compressed.subarray(at, end));
        at = end;
      },
    },
    { highWaterMark: 0 },
  );
  const inflater = new DecompressionStream('deflate-raw') as unknown as ReadableWritablePair<Uint8Array, Uint8Array>;
  const reader = source.pipeThrough(inflater).getReader();
  try {
    for (;;) {
      let next: ReadableStreamReadResult<Uint8Array>;
      try {
        next = await reader.read();
      } catch {
        return { ended: true, failed: true, out };
      }
      if (next.done) return { ended: true, failed: false, out };
      out += next.value.length;
      if (next.value.length > 0 && !take(next.value)) {
        void reader.cancel().catch(() => {});
        return { ended: false, failed: false, out };
      }
      letGo(next.value);
      const held = pause?.();
      if (held) await held;
    }
  } catch (err) {
    // The reader's refusals stay its own.
    void reader.cancel().catch(() => {});
    throw err;
  }
}

async function inflateByFflate(compressed: Uint8Array, take: (piece: Uint8Array) => boolean, pause?: SheetSink['pause']): Promise<boolean> {
  let going = true;
  let refusal: unknown = null;
  const inflater = new Inflate((piece) => {
    if (!going || piece.length === 0) return;
    try {
      going = take(piece);
    } catch (e) {
      refusal = e;
      going = false;
    }
  });
  try {
    // Every piece is pushed as not the last, so each hands out what it
    // unpacks before the closing push can fail; a failure ends the member
    // with what came out, as on the platform's inflater.
    for (let at = 0; going && at < compressed.length; at += INFLATE_INPUT) {
      inflater.push(compressed.subarray(at, Math.min(compressed.length, at + INFLATE_INPUT)), false);
      const held = pause?.();
      if (held) await held;
    }
    if (going) inflater.push(new Uint8Array(0), true);
  } catch {
    // The reader's checks at the member's end judge what came out.
  }
  if (refusal) throw refusal;
  return going;
}

function inflateInto(reader: Reader, compressed: Uint8Array, method: number, size: number, inflater: Inflater, pause?: SheetSink['pause']): Promise<boolean> {
  let fed = 0;
  const progress = () => Math.min(1, fed / (size || 1));
  return inflatePieces(compressed, method, (piece) => {
    fed += piece.length;
    return reader.feed(piece, progress, null);
  }, inflater, pause);
}

/**
 * Reads the first sheet of the bytes into batches for `sink`; the range of
 * the cells present (null: a sheet without cells), NO_SHEET, or
 * LEAVE_TO_GENERAL_READER for forms it does not read.
 * A refused file throws SheetRefusal with its message. `inflater` is for
 * tests that hold the two inflaters to the same results.
 */
export async function readWithNativeReader(
  bytes: Uint8Array,
  sink: SheetSink,
  inflater: Inflater = 'window',
): Promise<SheetRange | null | typeof NO_SHEET | typeof LEAVE_TO_GENERAL_READER> {
  let body = bytes;
  const archive = isArchive(bytes);
  if (!archive) {
    // Legacy workbooks and other binary forms are the general reader's.
    if (bytes[0] === 0xd0 && bytes[1] === 0xcf && bytes[2] === 0x11 && bytes[3] === 0xe0) return LEAVE_TO_GENERAL_READER;
    // UTF-16 and Windows-1252 text is handed to the core as UTF-8.
    const utf8 = textBytesAsUtf8(bytes);
    if (utf8 === null || !opensAsDelimitedText(utf8)) return LEAVE_TO_GENERAL_READER;
    body = utf8;
  }
  let module: WebAssembly.Module;
  try {
    module = await readerModule();
  } catch (err) {
    // Without the module (a build without it) the general reader reads every file.
    console.warn('The WebAssembly workbook reader is not available; the general reader is used.', err);
    return LEAVE_TO_GENERAL_READER;
  }
  const instance = await WebAssembly.instantiate(module, {});
  (instance.exports as unknown as { _initialize?: () => void })._initialize?.();
  const reader = new Reader(instance, sink);
  const x = instance.exports as unknown as ReaderExports;

  if (!archive) {
    const opening = new TextDecoder().decode(body.subarray(0, 4096));
    const { separator, skip } = delimitedLayout(opening);
    // `skip` counts characters of the decoded opening; a "sep=" line with a
    // character beyond ASCII takes more bytes than characters.
    body = body.subarray(new TextEncoder().encode(opening.slice(0, skip)).length);
    // A separator beyond ASCII is refused by the core (it splits bytes) and left to the general reader.
    if (!reader.check(x.sr_begin_delimited(separator.charCodeAt(0)))) return LEAVE_TO_GENERAL_READER;
    const total = body.length || 1;
    let fed = 0;
    for (let at = 0; at < body.length; at += PIECE) {
      const piece = body.subarray(at, Math.min(body.length, at + PIECE));
      fed += piece.length;
      reader.feed(piece, () => fed / total, delimitedTexts);
      const held = sink.pause?.();
      if (held) await held;
    }
    reader.check(x.sr_end_delimited());
    reader.drain(1, delimitedTexts);
    return reader.range();
  }

  const at = x.sr_alloc(bytes.length);
  new Uint8Array(x.memory.buffer, at, bytes.length).set(bytes);
  const memberBytes = (i: number) => {
    const offset = x.sr_member_offset(i) >>> 0;
    return bytes.subarray(offset, offset + (x.sr_member_compressed(i) >>> 0));
  };
  // The general reader takes an archive's members as they unpack, checking
  // neither their sizes nor their checksums: before it gets an archive, every
  // member is checked here as the reader checks the ones it reads.
  const leave = async () => {
    await checkMembers(reader, x, memberBytes, inflater);
    if (reader.sent) sink.withdraw?.();
    return LEAVE_TO_GENERAL_READER;
  };
  const opened = x.sr_open_archive(at, bytes.length);
  // The directory is read: the members are inflated from the bytes on this
  // thread, and the module's memory (which never shrinks) serves the rest of
  // the reading from the archive's place instead of growing past it.
  x.sr_free(at);
  if (!reader.check(opened)) return leave();
  for (let member = x.sr_next_member(); member >= 0; member = x.sr_next_member()) {
    const done = await inflateInto(reader, memberBytes(member), x.sr_member_method(member), x.sr_member_size(member) >>> 0, inflater, () => sink.pause?.());
    if (!done) return leave();
    if (!reader.check(x.sr_end_member())) return leave();
    reader.drain(1, null);
    reader.sendShared();
  }
  return reader.range();
}

function memberName(x: ReaderExports, i: number): string {
  return new TextDecoder().decode(new Uint8Array(x.memory.buffer, x.sr_member_name(i), x.sr_member_name_bytes(i)));
}

/**
 * What the general reader may unpack of one archive, all its members
 * together: the WebAssembly reader's own bound. The general reader holds
 * every member it unpacks at once, listed twice or not.
 */
export const GENERAL_READER_UNPACKED_BYTES = 1_610_612_736;

/**
 * Refuses the archive when its members (of the methods the general reader
 * unpacks, not encrypted) list more than the general reader may unpack in
 * all, before anything is unpacked, or when one of them does not unpack to
 * its listed size and CRC-32, with the reader's own words. Data listed more
 * than once is unpacked once. A directory the reader could not read lists no
 * members; the general reader judges those archives itself.
 */
async function checkMembers(reader: Reader, x: ReaderExports, memberBytes: (i: number) => Uint8Array, inflater: Inflater): Promise<void> {
  const count = x.sr_member_count();
  const unpacks = (i: number) => {
    const method = x.sr_member_method(i);
    return (method === 0 || method === 8) && !x.sr_member_encrypted(i);
  };
  let listed = 0;
  for (let i = 0; i < count; i++) if (unpacks(i)) listed += x.sr_member_size(i) >>> 0;
  if (listed > GENERAL_READER_UNPACKED_BYTES) {
    throw new SheetRefusal(`The workbook is refused: its parts unpack to more than ${(GENERAL_READER_UNPACKED_BYTES / 1_048_576).toLocaleString('en-US')} MB in all.`);
  }
  const unpacked = new Map<string, { out: number; crc: number }>();
  for (let i = 0; i < count; i++) {
    if (!unpacks(i)) continue;
    const method = x.sr_member_method(i);
    const size = x.sr_member_size(i) >>> 0;
    const key = `${x.sr_member_offset(i) >>> 0}:${x.sr_member_compressed(i) >>> 0}:${method}:${size}`;
    let result = unpacked.get(key);
    if (!result) {
      let out = 0;
      let crc = 0;
      await inflatePieces(memberBytes(i), method, (piece) => {
        out += piece.length;
        if (out > size) return false;
        crc = reader.crc(crc, piece);
        return true;
      }, inflater);
      result = { out, crc };
      unpacked.set(key, result);
    }
    const { out, crc } = result;
    const name = memberName(x, i);
    if (out > size) throw new SheetRefusal(`The workbook is damaged: its part ${name} unpacks to more than the archive declares.`);
    if (out !== size) throw new SheetRefusal(`The workbook is damaged: its part ${name} does not unpack to the size the archive declares.`);
    if (crc !== x.sr_member_crc(i) >>> 0) throw new SheetRefusal(`The workbook is damaged: its part ${name} does not match the checksum the archive lists for it.`);
  }
}
