// Builds a large export off the interface thread: the rows arrive in slices
// (so no single copy blocks the page), then the workbook or the PDF is built
// here and its bytes move back. Only Latin PDFs come here: Bengali text
// needs the page's canvas to be shaped.
import { buildExcel, buildPdf, type ExportRow } from './exportUtils';
import type { ExportWorkerReply, ExportWorkerRequest } from './longExports';

const post = (reply: ExportWorkerReply, transfer: Transferable[] = []) =>
  (self as unknown as { postMessage: (m: unknown, t: Transferable[]) => void }).postMessage(reply, transfer);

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
    for (const row of data.rows) rows.push(row);
    return;
  }
  if (!job) return post({ error: 'No export was started.' });
  try {
    let bytes: ArrayBuffer;
    if (job.kind === 'xlsx') {
      bytes = await buildExcel(rows, job.headers);
    } else {
      const doc = await buildPdf(rows, job.headers, job.title, {
        exportedAt: new Date(job.exportedAt),
        onProgress: (progress) => post({ progress }),
      });
      post({ writing: true });
      bytes = doc.output('arraybuffer');
    }
    rows = [];
    post({ done: bytes }, [bytes]);
  } catch (err) {
    post({ error: err instanceof Error ? err.message : String(err) });
  }
};
