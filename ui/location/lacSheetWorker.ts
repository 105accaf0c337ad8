// Module worker: reads a dropped LAC/cell dump off the interface thread and,
// once the page has planned the sheet, maps its rows to columns here.
import { createSheetResponder } from '../records/sheetWorkerBody';
import { LAC_ROW_MAPPERS } from './lacSheetMapping';

const scope = self as unknown as DedicatedWorkerGlobalScope;

const respond = createSheetResponder((message, transfer) => scope.postMessage(message, transfer ?? []), LAC_ROW_MAPPERS);
scope.onmessage = (event: MessageEvent) => void respond(event.data);
