// The maker's web-service base: "https://" + host + "/api". A build setting
// (VITE_REMOTE_API_BASE_URL), so development builds and tests can point the
// interface at the development service on loopback. Endpoint paths are
// appended after a "/".
const DEFAULT_REMOTE_API_BASE_URL = 'https://kestrium.vantrel.com/api';

// Inside the desktop host the page follows the host's own service setting, so
// both halves always talk to the same service (and the one its policy allows).
function hostServiceBaseUrl(): string | undefined {
  const host = (globalThis as { __KESTRIUM__?: { app?: { serviceBaseUrl?: unknown } } }).__KESTRIUM__;
  const url = host?.app?.serviceBaseUrl;
  return typeof url === 'string' && url.trim() ? url.trim() : undefined;
}

export function remoteApiBaseUrl(): string {
  const fromHost = hostServiceBaseUrl();
  if (fromHost) return fromHost.replace(/\/+$/, '');
  const configured = import.meta.env?.VITE_REMOTE_API_BASE_URL as string | undefined;
  const base = configured && configured.trim() ? configured.trim() : DEFAULT_REMOTE_API_BASE_URL;
  return base.replace(/\/+$/, '');
}
