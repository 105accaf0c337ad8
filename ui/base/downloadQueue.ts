// The one road of every export to the disk. Inside the desktop host the
// download goes into the host's queue, which saves one file after the other
// and says where each went (or why it failed) with a `kestrium://download-outcome`
// event; in a plain browser the browser's own download handling takes it.
import { hostApi } from './host/hostApi';

/** What the host says about one download. */
export interface DownloadOutcome {
  ok: boolean;
  /** The saved file's name (it may differ from the asked one: "report (1).csv"). */
  name: string;
  /** The download folder's own name ("Downloads"). */
  folder?: string;
  path?: string;
  error?: string;
  uri?: string;
}

export const DOWNLOAD_OUTCOME_EVENT = 'kestrium://download-outcome';
export const SHOW_DOWNLOADS_EVENT = 'kestrium://show-downloads';

interface DownloadingHost {
  download?: (href: string, name: string) => Promise<DownloadOutcome>;
}

function clickDownload(url: string, fileName: string): void {
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
}

/**
 * A download name as it may reach the queue: its last path part, without
 * control characters (a line break in a name made the window load the file
 * as its page), leading dots or blanks; "download" when nothing is left.
 */
export function downloadFileName(name: string): string {
  let n = String(name ?? '');
  n = n.slice(Math.max(n.lastIndexOf('/'), n.lastIndexOf('\\')) + 1);
  // eslint-disable-next-line no-control-regex
  n = n.replace(/[\u0000-\u001f\u007f]/g, '').replace(/^[. ]+/, '').replace(/ +$/, '');
  return n || 'download';
}

/**
 * Saves a data or object URL under `fileName`. The host keeps the URL alive
 * until its turn has come, so the caller may revoke it at once.
 */
export function saveDownload(url: string, fileName: string): void {
  const name = downloadFileName(fileName);
  const host = hostApi() as (DownloadingHost & object) | undefined;
  if (host && typeof host.download === 'function') {
    void host.download(url, name);
    return;
  }
  clickDownload(url, name);
}

/** The line the window shows for a download the host answered. */
export function downloadOutcomeText(o: DownloadOutcome): string {
  if (o.ok) return o.folder ? `Saved ${o.name} in ${o.folder}` : `Saved ${o.name}`;
  return `Could not save ${o.name}${o.error ? `: ${o.error}` : ''}`;
}

/** Asks the host to show the download folder. */
export function showDownloadFolder(): void {
  void hostApi()?.event.emit(SHOW_DOWNLOADS_EVENT);
}
