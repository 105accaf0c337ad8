// The interface's side of self-update: asking whether a newer version exists
// (the host's built-in updater first, the maker's update service directly
// when that fails), installing what the built-in updater found, handing a
// package URL to the host's installer, and the raw service test of the
// settings dialog. Outside the desktop host there are no updates.
import { getAppVersion, getHostEvents, getInvoke, isDesktopApp } from '../base/bridge';
import { hostApi } from '../base/host/hostApi';
import { remoteApiBaseUrl } from './remoteApiBaseUrl';

export interface UpdateManifest {
  version: string;
  /** Release notes. */
  body?: string;
  date?: string;
  /** Package URL; only from the update service. */
  url?: string;
  /** Package signature; only from the update service. */
  signature?: string;
}

export type UpdateCheckResult = { shouldUpdate: true; manifest: UpdateManifest } | { shouldUpdate: false };

export type UpdateServerTestResult =
  | { ok: boolean; status: number; data: unknown }
  | { ok: false; status: 0; error: string };

function messageOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/**
 * The platform the update service is asked for: the host's own build
 * platform when it says so, else the one the service was first made for.
 */
function updatePlatform(): { target: string; arch: string } {
  const app = hostApi()?.app as { target?: unknown; arch?: unknown } | undefined;
  return {
    target: typeof app?.target === 'string' && app.target ? app.target : 'windows',
    arch: typeof app?.arch === 'string' && app.arch ? app.arch : 'x86_64',
  };
}

/** Asks the update service once and reports its raw answer; never throws. */
export async function testUpdateServer(version = '0.0.0'): Promise<UpdateServerTestResult> {
  const { target, arch } = updatePlatform();
  const url =
    `${remoteApiBaseUrl()}/check-update.php?version=${encodeURIComponent(version)}` +
    `&target=${encodeURIComponent(target)}&arch=${encodeURIComponent(arch)}`;
  try {
    const response = await fetch(url);
    const text = await response.text();
    let data: unknown = null;
    if (text.trim() !== '') {
      try {
        data = JSON.parse(text);
      } catch {
        data = text;
      }
    }
    return { ok: response.ok, status: response.status, data };
  } catch (error) {
    return { ok: false, status: 0, error: messageOf(error) };
  }
}

async function builtinCheck(): Promise<UpdateCheckResult> {
  const events = await getHostEvents();
  if (!events) throw new Error('The built-in updater is not available.');
  const answer = await events.checkUpdate();
  if (!answer.shouldUpdate) return { shouldUpdate: false };
  return { shouldUpdate: true, manifest: answer.manifest as UpdateManifest };
}

/**
 * Whether a newer version exists: the host's built-in updater first, the
 * update service directly when that fails. Null outside the desktop host or
 * when no check could be made; never throws.
 */
export async function checkForUpdates(): Promise<UpdateCheckResult | null> {
  if (!isDesktopApp()) return null;
  try {
    return await builtinCheck();
  } catch (error) {
    console.warn('Built-in update check failed, asking the update service:', error);
  }
  try {
    let version: string | null = null;
    try {
      version = await getAppVersion();
    } catch {
      version = null;
    }
    const result = await testUpdateServer(version || '0.0.0');
    if (result.status === 204) return { shouldUpdate: false };
    if (result.status === 200 && 'data' in result && isRecord(result.data) && 'version' in result.data && 'url' in result.data) {
      const d = result.data;
      return {
        shouldUpdate: true,
        manifest: {
          version: d.version as string,
          body: d.notes as string | undefined,
          date: d.pub_date as string | undefined,
          url: d.url as string | undefined,
          signature: d.signature as string | undefined,
        },
      };
    }
    return null;
  } catch (error) {
    console.warn('Update check failed:', error);
    return null;
  }
}

/** Lets the built-in updater install what it found; rejects with its error. */
export async function installUpdate(): Promise<void> {
  if (!isDesktopApp()) return;
  try {
    const events = await getHostEvents();
    if (!events) throw new Error('The built-in updater is not available.');
    await events.installUpdate();
  } catch (error) {
    console.error('Update install failed:', error);
    throw error;
  }
}

/**
 * Hands a package URL to the host's installer, with the version the update
 * answer offered (the host installs the package only when it is signed as
 * that version). On success the host ends the process instead of
 * answering; a failure rejects with the host's text.
 */
export async function downloadAndInstallUpdate(url: string, signature: string, version?: string): Promise<unknown> {
  const invoke = isDesktopApp() ? await getInvoke() : null;
  if (!invoke) throw new Error('The desktop host is not available.');
  return invoke('download_and_install_update', version ? { updateUrl: url, signature, version } : { updateUrl: url, signature });
}
