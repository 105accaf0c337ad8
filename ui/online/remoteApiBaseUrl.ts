// The maker's web-service base: "https://" + host + "/api". A build setting
// (VITE_REMOTE_API_BASE_URL), so development builds and tests can point the
// interface at the development service on loopback. Endpoint paths are
// appended after a "/".
const DEFAULT_REMOTE_API_BASE_URL = 'https://kestrium.vantrel.com/api';

export function remoteApiBaseUrl(): string {
  const configured = import.meta.env?.VITE_REMOTE_API_BASE_URL as string | undefined;
  const base = configured && configured.trim() ? configured.trim() : DEFAULT_REMOTE_API_BASE_URL;
  return base.replace(/\/+$/, '');
}
