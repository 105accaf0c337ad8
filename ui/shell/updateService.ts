// The interface's update functions live with the online services
// (ui/online/updateCheck.ts). The frame loads them on demand and works
// without them: no module means no update check.
export interface UpdateService {
  checkForUpdates(): Promise<{ shouldUpdate: boolean; manifest?: unknown } | null>;
  installUpdate(): Promise<void>;
  downloadAndInstallUpdate(url: string, signature: string, version?: string): Promise<unknown>;
}

const modules = import.meta.glob<Partial<UpdateService>>('../online/updateCheck.ts');

export async function loadUpdateService(): Promise<UpdateService | null> {
  const load = Object.values(modules)[0];
  if (!load) return null;
  const m = await load();
  if (typeof m.checkForUpdates !== 'function' || typeof m.installUpdate !== 'function' || typeof m.downloadAndInstallUpdate !== 'function') {
    return null;
  }
  return m as UpdateService;
}
