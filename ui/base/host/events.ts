// Page-side event module of the host, and the updater events built on it.
import { hostApi, type HostEventHandler } from './hostApi';

export const UPDATE_CHECK_EVENT = 'kestrium://update-check';
export const UPDATE_INSTALL_EVENT = 'kestrium://update-install';
export const UPDATE_AVAILABLE_EVENT = 'kestrium://update-available';
export const UPDATE_STATUS_EVENT = 'kestrium://update-status';

function events() {
  const api = hostApi();
  if (!api) throw new Error('the host event channel is missing');
  return api.event;
}

export function listen<T = unknown>(event: string, handler: HostEventHandler<T>): Promise<() => void> {
  return events().listen<T>(event, handler);
}

export function once<T = unknown>(event: string, handler: HostEventHandler<T>): Promise<() => void> {
  return events().once<T>(event, handler);
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return events().emit(event, payload);
}

export interface UpdateStatusPayload {
  status: 'ERROR' | 'UPTODATE' | 'DONE' | 'PENDING';
  error?: string;
}

export type UpdateCheckResult = { shouldUpdate: true; manifest: unknown } | { shouldUpdate: false };

/** Asks the host's updater to check; settles on the first answer it sends. */
export async function checkUpdate(): Promise<UpdateCheckResult> {
  const stops: Array<() => void> = [];
  const stopAll = () => stops.splice(0).forEach((s) => s());
  try {
    return await new Promise<UpdateCheckResult>((resolve, reject) => {
      (async () => {
        stops.push(await once(UPDATE_AVAILABLE_EVENT, (e) => resolve({ shouldUpdate: true, manifest: e.payload })));
        stops.push(await listen<UpdateStatusPayload>(UPDATE_STATUS_EVENT, (e) => {
          const p = e.payload;
          if (p?.error || p?.status === 'ERROR') reject(p.error || 'Update check failed');
          else if (p?.status === 'UPTODATE') resolve({ shouldUpdate: false });
        }));
        await emit(UPDATE_CHECK_EVENT);
      })().catch(reject);
    });
  } finally {
    stopAll();
  }
}

/** Asks the host's updater to install the pending update; resolves on "DONE". */
export async function installUpdate(): Promise<void> {
  let stop: (() => void) | undefined;
  try {
    await new Promise<void>((resolve, reject) => {
      (async () => {
        stop = await listen<UpdateStatusPayload>(UPDATE_STATUS_EVENT, (e) => {
          const p = e.payload;
          if (p?.error || p?.status === 'ERROR') reject(p.error || 'Update install failed');
          else if (p?.status === 'DONE') resolve();
        });
        await emit(UPDATE_INSTALL_EVENT);
      })().catch(reject);
    });
  } finally {
    stop?.();
  }
}
