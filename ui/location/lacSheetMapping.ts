// The LAC import's share of the reader's worker: once the page has planned
// the sheet on its opening rows, every later batch is mapped here to the
// file's columns (cell texts, blanks and "n/a", the time reading, the split
// day and time, the texts kept once per file), so only columns and the texts
// the page has not had yet cross to the page.
import { columnsBatchMapper, type BatchMapper, type BatchMappers } from '../records/sheetWorkerBody';
import type { SheetRange } from '../records/sheetCells';
import { LacRowMapper, lacChunkBuffers, type LacSheetPlan } from './lacRowColumns';

/** The plan the page sends the worker: the sheet-wide decisions. */
export type LacWorkerPlan = LacSheetPlan;

/** The name the LAC row mapper is known by on the worker. */
export const LAC_ROW_MAPPER = 'lac';

/** Maps batches under the page's plan, as the page would map their rows shaped within `columns` (straight from the cells where the plan allows). */
function lacBatchMapper(plan: unknown, columns: SheetRange): BatchMapper {
  const mapper = new LacRowMapper(plan as LacWorkerPlan);
  return columnsBatchMapper(mapper, columns, (rows, rowNumbers) => {
    const positions = new Uint32Array(rowNumbers.length);
    for (let i = 0; i < positions.length; i++) positions[i] = rowNumbers[i] - 1;
    return mapper.map(rows, positions);
  }, lacChunkBuffers);
}

/** The row mappers the LAC panel's reader worker knows. */
export const LAC_ROW_MAPPERS: BatchMappers = { [LAC_ROW_MAPPER]: lacBatchMapper };
