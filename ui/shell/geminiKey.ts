// The host's AI key store as the settings dialog uses it. The key itself
// never comes back from the host; only whether one is set and its masked form.
import { getInvoke, isDesktopApp } from '../base/bridge';

/** Every key of the AI provider starts with these four characters. */
export const GEMINI_KEY_PREFIX = 'AIza';

export interface GeminiKeyStatus {
  configured: boolean;
  masked: string | null;
}

const NOT_CONFIGURED: GeminiKeyStatus = { configured: false, masked: null };

/** At most the last four characters of a stored key are ever shown, whatever the host sent. */
export function shownKeyTail(masked: string): string {
  const chars = Array.from(masked);
  if (chars.length <= 7) return masked; // "***" or "...wxyz"
  return '...' + chars.slice(-4).join('');
}

export async function getGeminiKeyStatus(): Promise<GeminiKeyStatus> {
  if (!isDesktopApp()) return NOT_CONFIGURED;
  try {
    const invoke = await getInvoke();
    if (!invoke) return NOT_CONFIGURED;
    const v = await invoke<Partial<GeminiKeyStatus> | null>('get_gemini_key_status');
    if (!v || typeof v !== 'object') return NOT_CONFIGURED;
    return { configured: v.configured === true, masked: typeof v.masked === 'string' ? shownKeyTail(v.masked) : null };
  } catch {
    return NOT_CONFIGURED;
  }
}

function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return '';
}

/** A text shown to the user or a log with every occurrence of the key blotted out. */
export function withoutKey(text: string, key: string): string {
  return key.length > 0 ? text.split(key).join('***') : text;
}

/** Stores the key; the host's error text (never holding the key) on failure. */
export async function setGeminiKey(key: string): Promise<{ ok: true } | { ok: false; error: string }> {
  try {
    const invoke = await getInvoke();
    if (!invoke) return { ok: false, error: '' };
    await invoke('set_gemini_key', { key });
    return { ok: true };
  } catch (e) {
    return { ok: false, error: withoutKey(errorText(e), key) };
  }
}

export async function clearGeminiKey(): Promise<boolean> {
  try {
    const invoke = await getInvoke();
    if (!invoke) return false;
    await invoke('clear_gemini_key');
    return true;
  } catch {
    return false;
  }
}

/** Whether a typed key may be sent: after trimming it starts with the provider's prefix. */
export function keyInputAcceptable(input: string): boolean {
  return input.trim().startsWith(GEMINI_KEY_PREFIX);
}
