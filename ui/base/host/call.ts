// Page-side call module: invoke(command, arguments) of the host channel.
// The host's init script owns the one-shot reply functions and the invoke
// key; this module only adapts its promise so that a rejection is always the
// host's error text, and so that a call the host never answers ends too.
import { hostApi } from './hostApi';

export type InvokeFn = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

/** How long a command may take before the page stops waiting, by command (default: `DEFAULT_CALL_TIMEOUT_MS`). */
export const DEFAULT_CALL_TIMEOUT_MS = 30_000;
export const CALL_TIMEOUTS_MS: Readonly<Record<string, number>> = {
  // The host tries the provider (up to 120 s) and then the service's proxy (up to 60 s).
  invoke_gemini: 200_000,
  // The package download may take up to 10 minutes.
  download_and_install_update: 660_000,
  // The host reads and hashes a dropped evidence file of any size.
  hash_offered_file: 600_000,
};

export function callTimeoutMs(cmd: string): number {
  return CALL_TIMEOUTS_MS[cmd] ?? DEFAULT_CALL_TIMEOUT_MS;
}

/** The rejection of a call the host did not answer in time. */
export function timeoutText(cmd: string, ms: number): string {
  return `The desktop host did not answer ${cmd} within ${Math.round(ms / 1000)} seconds.`;
}

function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  try {
    return JSON.stringify(e);
  } catch {
    return String(e);
  }
}

export function loadInvoke(timeouts: (cmd: string) => number = callTimeoutMs): InvokeFn {
  const api = hostApi();
  if (!api || typeof api.invoke !== 'function') {
    throw new Error('the host call channel is missing');
  }
  return <T,>(cmd: string, args?: Record<string, unknown>) =>
    new Promise<T>((resolve, reject) => {
      const ms = timeouts(cmd);
      const timer = setTimeout(() => reject(timeoutText(cmd, ms)), ms);
      api.invoke<T>(cmd, args ?? {}).then(
        (value) => {
          clearTimeout(timer);
          resolve(value);
        },
        (e: unknown) => {
          clearTimeout(timer);
          reject(errorText(e));
        },
      );
    });
}
