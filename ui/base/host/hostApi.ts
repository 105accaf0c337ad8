// Shape of the object the desktop host's init script defines on every page of
// the application origin (see src/shell/README.md). Absent in a plain browser.

export interface HostEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type HostEventHandler<T = unknown> = (e: HostEvent<T>) => void;

export interface HostApi {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  event: {
    listen<T = unknown>(event: string, handler: HostEventHandler<T>): Promise<() => void>;
    once<T = unknown>(event: string, handler: HostEventHandler<T>): Promise<() => void>;
    unlisten(event: string, id: number): void;
    emit(event: string, payload?: unknown): Promise<void>;
  };
  app: {
    getName(): Promise<string>;
    getVersion(): Promise<string>;
    identifier: string;
  };
  shell?: { open(url: string): Promise<void> };
}

export const HOST_GLOBAL = '__KESTRIUM__';

export function hostApi(): HostApi | undefined {
  if (typeof globalThis === 'undefined') return undefined;
  const api = (globalThis as Record<string, unknown>)[HOST_GLOBAL];
  return api === undefined || api === null ? undefined : (api as HostApi);
}
