// The work of the tower-load workers, free of the worker itself so tests run
// it in-process. A reading worker turns fetched files into columns; the
// merging worker keeps the first tower of each key, file by file in load
// order, and builds the index, which it hands back in transferable form.
import { readTowerFile, type TowerLogLevel } from './towerDatabase';
import { towerIndexTransfer, type TowerIndexParts } from './towerIndex';
import { TowerFileColumnsBuilder, TowerMerge, type TowerFileColumns, type TowerFileKeys } from './towerColumns';

export type TowerLogEntry = [TowerLogLevel, ...unknown[]];

export type TowerLoadRequest =
  | { type: 'read'; file: number; name: string; bytes: ArrayBuffer }
  | { type: 'merge'; file: number; keys: TowerFileKeys }
  | { type: 'finish' };

export type TowerLoadReply =
  /** One file read: its towers (null for none) and what its reading logged, to be shown in load order. */
  | { type: 'read'; file: number; columns: TowerFileColumns | null; logs: TowerLogEntry[] }
  | { type: 'kept'; file: number; kept: Uint8Array }
  | { type: 'index'; parts: TowerIndexParts }
  | { type: 'failed'; message: string };

const errorText = (err: unknown) => (err instanceof Error ? `${err.name}: ${err.message}` : String(err));

/** The handler of one worker's requests; `post` sends a reply (with buffers to transfer). */
export function towerLoadJob(post: (reply: TowerLoadReply, transfer?: Transferable[]) => void): (request: TowerLoadRequest) => void {
  let merge: TowerMerge | null = null;
  let failed = false;
  return (request) => {
    if (failed) return;
    try {
      if (request.type === 'read') {
        const logs: TowerLogEntry[] = [];
        // Errors become their text so every message clones on any engine.
        const log = (level: TowerLogLevel, ...args: unknown[]) => logs.push([level, ...args.map((a) => (a instanceof Error ? errorText(a) : a))]);
        const builder = new TowerFileColumnsBuilder(Date.now());
        const count = readTowerFile(request.name, new Uint8Array(request.bytes), builder.sink, log);
        if (count === 0) {
          post({ type: 'read', file: request.file, columns: null, logs });
          return;
        }
        const { columns, transfer } = builder.build();
        post({ type: 'read', file: request.file, columns, logs }, transfer);
      } else if (request.type === 'merge') {
        merge ??= new TowerMerge();
        const kept = merge.add(request.keys);
        post({ type: 'kept', file: request.file, kept }, [kept.buffer]);
      } else if (request.type === 'finish') {
        const parts = (merge ?? new TowerMerge()).finish().toParts();
        merge = null;
        post({ type: 'index', parts }, towerIndexTransfer(parts));
      }
    } catch (err) {
      failed = true;
      post({ type: 'failed', message: errorText(err) });
    }
  };
}
