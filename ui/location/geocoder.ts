// Place search of the BTS view: an OpenStreetMap (Nominatim-style) geocoder
// asked for the first match of a typed place. Its address is a setting: the
// host's geocoder setting inside the desktop window, else the build setting
// VITE_GEOCODER_URL. An empty setting turns place search off. Only https
// addresses are used (plain http only on loopback, for tests and local
// services), so a typed place never travels in clear.

export const DEFAULT_GEOCODER_URL = 'https://nominatim.openstreetmap.org';
export const GEOCODE_TIMEOUT_MS = 15_000;

export type GeocodeResult =
  | { kind: 'found'; lat: number; lng: number; address: string }
  | { kind: 'none' }
  | { kind: 'failed'; reason: string }
  | { kind: 'off'; reason: string };

function hostGeocoderSetting(): string | undefined {
  const host = (globalThis as { __KESTRIUM__?: { app?: { geocoderUrl?: unknown } } }).__KESTRIUM__;
  const url = host?.app?.geocoderUrl;
  return typeof url === 'string' ? url : undefined;
}

/** The configured geocoder address as set (may be empty: place search off). */
export function geocoderSetting(): string {
  const fromHost = hostGeocoderSetting();
  if (fromHost !== undefined) return fromHost.trim();
  const configured = import.meta.env?.VITE_GEOCODER_URL as string | undefined;
  return configured !== undefined ? configured.trim() : DEFAULT_GEOCODER_URL;
}

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]', '::1']);

/** The "/search" address of a geocoder setting, or why place search is off. */
export function geocoderSearchUrl(setting: string): { url: URL } | { off: string } {
  if (!setting) return { off: 'Place search is turned off: no geocoder address is set.' };
  let base: URL;
  try {
    base = new URL(setting);
  } catch {
    return { off: 'Place search is turned off: the geocoder address is not a web address.' };
  }
  const secure = base.protocol === 'https:' || (base.protocol === 'http:' && LOOPBACK.has(base.hostname));
  if (!secure) return { off: 'Place search is turned off: the geocoder address must use https.' };
  const path = base.pathname.replace(/\/+$/, '');
  return { url: new URL(`${base.origin}${path}/search`) };
}

const DECIMAL = /^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$/;

function decimal(v: unknown): number {
  if (typeof v === 'number') return v;
  if (typeof v === 'string' && DECIMAL.test(v)) return Number(v);
  return NaN;
}

/**
 * Reads a geocoder answer: the first entry's `lat`, `lon` and `display_name`.
 * An empty list, or a first entry whose coordinates are not finite numbers in
 * range, is no result.
 */
export function readGeocodeAnswer(answer: unknown, typed: string): GeocodeResult {
  if (!Array.isArray(answer) || answer.length === 0) return { kind: 'none' };
  const first = answer[0] as { lat?: unknown; lon?: unknown; display_name?: unknown } | null;
  if (!first || typeof first !== 'object') return { kind: 'none' };
  const lat = decimal(first.lat);
  const lng = decimal(first.lon);
  if (!Number.isFinite(lat) || !Number.isFinite(lng) || Math.abs(lat) > 90 || Math.abs(lng) > 180) return { kind: 'none' };
  const name = typeof first.display_name === 'string' && first.display_name.trim() ? first.display_name : typed;
  return { kind: 'found', lat, lng, address: name };
}

export interface GeocodeOptions {
  setting?: string;
  fetch?: typeof fetch;
  timeoutMs?: number;
}

/** Asks the geocoder for the first place matching the text (already trimmed). */
export async function geocodePlace(text: string, options: GeocodeOptions = {}): Promise<GeocodeResult> {
  const target = geocoderSearchUrl(options.setting ?? geocoderSetting());
  if ('off' in target) return { kind: 'off', reason: target.off };
  const url = `${target.url.toString()}?format=json&q=${encodeURIComponent(text)}&limit=1`;
  const get = options.fetch ?? globalThis.fetch.bind(globalThis);
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), options.timeoutMs ?? GEOCODE_TIMEOUT_MS);
  try {
    const res = await get(url, { headers: { 'Accept-Language': 'bn,en' }, signal: abort.signal, credentials: 'omit' });
    if (!res.ok) return { kind: 'failed', reason: `HTTP ${res.status}` };
    let answer: unknown;
    try {
      answer = JSON.parse(await res.text());
    } catch {
      return { kind: 'failed', reason: 'the answer is not JSON' };
    }
    return readGeocodeAnswer(answer, text);
  } catch (e) {
    return { kind: 'failed', reason: e instanceof Error ? e.message : String(e) };
  } finally {
    clearTimeout(timer);
  }
}
