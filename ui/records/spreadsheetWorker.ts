// Module worker: reads one spreadsheet off the interface thread. With a
// `port` in the request the batches go there (to the worker that turns them
// into records) instead of back to the interface.
import { createSheetResponder } from './sheetWorkerBody';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent) => {
  const port = (event.data as { port?: unknown } | null)?.port;
  const target = port instanceof MessagePort ? port : scope;
  void createSheetResponder((message, transfer) => target.postMessage(message, transfer ?? []))(event.data);
};
