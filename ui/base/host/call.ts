// Page-side call module: invoke(command, arguments) of the host channel.
// The host's init script owns the one-shot reply functions and the invoke
// key; this module only adapts its promise so that a rejection is always the
// host's error text.
import { hostApi } from './hostApi';

export type InvokeFn = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  try {
    return JSON.stringify(e);
  } catch {
    return String(e);
  }
}

export function loadInvoke(): InvokeFn {
  const api = hostApi();
  if (!api || typeof api.invoke !== 'function') {
    throw new Error('the host call channel is missing');
  }
  return <T,>(cmd: string, args?: Record<string, unknown>) =>
    api.invoke<T>(cmd, args ?? {}).catch((e: unknown) => {
      throw errorText(e);
    });
}
