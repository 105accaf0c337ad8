// Module worker: reads a dropped CDR workbook off the interface thread and,
// once the page has planned the sheet, reads its rows into columns here.
import { createSheetResponder } from '../records/sheetWorkerBody';
import { CDR_ROW_MAPPERS } from './cdrRowColumns';

const scope = self as unknown as DedicatedWorkerGlobalScope;

const respond = createSheetResponder((message, transfer) => scope.postMessage(message, transfer ?? []), CDR_ROW_MAPPERS);
scope.onmessage = (event: MessageEvent) => void respond(event.data);
