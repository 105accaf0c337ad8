// The LAC panel's reader worker (and the memory of its WebAssembly reader)
// ends as soon as the reading does: after a sound file's last batch, on a
// file refused on its opening and on one broken midway; nothing comes from it
// afterwards.
import { describe, expect, it, vi } from 'vitest';
import { importLacStream, lacReaderOptions } from './lacImport';
import { dumpWorkbook } from './testing/lacDumpWorkbooks';
import { createSheetResponder } from '../records/sheetWorkerBody';
import { streamSheetInWorker, type SheetWorker } from '../records/largeFileReader';
import { readSheetRowsKeepingBlanks } from '../records/readSpreadsheet';
import { LAC_ROW_MAPPERS } from './lacSheetMapping';

vi.spyOn(console, 'warn').mockImplementation(() => {});

/** A worker on this thread that notes when it is ended and what it said after. */
function watchedWorker() {
  const seen = { ended: 0, afterEnd: 0, sawDone: false, endedAtDone: false };
  const respond = createSheetResponder((message) => {
    if (seen.ended > 0) {
      seen.afterEnd++;
      return;
    }
    if ((message as { done?: boolean }).done) seen.sawDone = true;
    worker.onmessage?.({ data: message } as MessageEvent);
    if (seen.sawDone && seen.ended > 0) seen.endedAtDone = true;
  }, LAC_ROW_MAPPERS);
  const worker: SheetWorker = {
    onmessage: null,
    onerror: null,
    postMessage: (message) => void respond(message),
    terminate: () => void seen.ended++,
  };
  return { worker, seen };
}

async function dropped(bytes: Uint8Array, refuse = false) {
  const { worker, seen } = watchedWorker();
  const file = new File([bytes as BlobPart], 'dump.xlsx');
  const stream = streamSheetInWorker(file, { ...lacReaderOptions(), createWorker: () => worker });
  const outcome = await importLacStream(file, stream, {
    fileId: 'file-1',
    checkRows: () => {
      if (refuse) throw new Error('Not a LAC/cell dump.');
    },
    readAgain: () => readSheetRowsKeepingBlanks(file),
  }).then((r) => r.records.length, (e: Error) => e.message);
  return { outcome, seen };
}

describe('the LAC reader worker', () => {
  it('ends with the reading: at its last batch, on a refusal, on a file broken midway', async () => {
    const whole = new Uint8Array(dumpWorkbook(5, 6000).bytes);
    const broken = whole.slice();
    for (let i = Math.floor(broken.length * 0.6); i < Math.floor(broken.length * 0.6) + 64; i++) broken[i] ^= 0x5a;
    const sound = await dropped(whole);
    expect(sound.outcome).toBeGreaterThan(5000);
    // Ended on the "done" message itself, not when the page finished the records.
    expect(sound.seen).toMatchObject({ ended: 1, afterEnd: 0, endedAtDone: true });
    for (const [bytes, refuse] of [[whole, true], [broken, false]] as const) {
      const { outcome, seen } = await dropped(bytes, refuse);
      expect(typeof outcome).toBe('string');
      expect(seen.ended).toBe(1);
    }
  });
});
