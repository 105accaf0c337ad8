// Builds a large export off the interface thread: the rows arrive in slices
// (so no single copy blocks the page), then the workbook or the PDF is built
// here and its bytes move back. Only Latin PDFs come here: Bengali text
// needs the page's canvas to be shaped.
import { buildExcel, buildPdf, type ExportRow } from './exportUtils';
import { sliceRows, type ExportWorkerReply, type ExportWorkerRequest } from './longExports';

const post = (reply: ExportWorkerReply, transfer: Transferable[] = []) =>
  (self as unknown as { postMessage: (m: unknown, t: Transferable[]) => void }).postMessage(reply, transfer);

const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
let rows: ExportRow[] = [];
let job: Extract<ExportWorkerRequest, { start: unknown }>['start'] | null = null;

self.onmessage = async (event: MessageEvent<ExportWorkerRequest>) => {
  const data = event.data;
  if ('start' in data) {
    job = data.start;
    rows = [];
    return;
  }
  if ('rows' in data) {
    for (const row of sliceRows(data)) rows.push(row);
    return;
  }
  if (!job) return post({ error: 'No export was started.' });
  try {
    let blob: Blob;
    if (job.kind === 'xlsx') {
      blob = new Blob([await buildExcel(rows, job.headers)], { type: XLSX_TYPE });
    } else {
      const doc = await buildPdf(rows, job.headers, job.title, {
        exportedAt: new Date(job.exportedAt),
        onProgress: (progress) => post({ progress }),
      });
      post({ writing: true });
      blob = doc.output('blob');
    }
    rows = [];
    // A blob crosses as a handle: the page copies nothing.
    post({ done: blob });
  } catch (err) {
    post({ error: err instanceof Error ? err.message : String(err) });
  }
};
