// In the desktop window the host reads a file the user dropped on the window
// or picked in its file chooser itself, and hashes it natively: the page
// names the file by what it holds of it (name, size, last modification) and
// reads none of its bytes. The host answers null for a file it cannot vouch
// for (not handed to this window, changed since, alike to another); then,
// and outside the desktop window, the page hashes the bytes as before.
import { getInvoke, isDesktopApp } from '../base/bridge';
import type { EvidenceDigests } from './evidenceDigests';

const MD5 = /^[0-9a-f]{32}$/;
const SHA256 = /^[0-9a-f]{64}$/;

export const HOST_HASH_COMMAND = 'hash_offered_file';

export async function hostDigestsOf(file: Blob): Promise<EvidenceDigests | null> {
  if (!isDesktopApp() || typeof File === 'undefined' || !(file instanceof File)) return null;
  try {
    const invoke = await getInvoke();
    if (!invoke) return null;
    const r = await invoke<unknown>(HOST_HASH_COMMAND, { name: file.name, size: file.size, lastModified: file.lastModified });
    if (!r || typeof r !== 'object') return null;
    const { md5, sha256 } = r as Record<string, unknown>;
    if (typeof md5 !== 'string' || typeof sha256 !== 'string' || !MD5.test(md5) || !SHA256.test(sha256)) return null;
    return { md5, sha256 };
  } catch {
    return null;
  }
}
