import { remoteApiBaseUrl } from './remoteApiBaseUrl';

// What the connection badge may truthfully claim. A browser "online" flag only
// says a network interface is up; when the maker's service is the development
// stand-in on this machine, nothing outside it is being reached.
export type ConnectionState = 'online' | 'development' | 'offline';

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]', '::1']);

export function isLoopbackUrl(url: string): boolean {
  try {
    const host = new URL(url).hostname.toLowerCase();
    return LOOPBACK_HOSTS.has(host) || host.endsWith('.localhost') || /^127\.\d+\.\d+\.\d+$/.test(host);
  } catch {
    return false;
  }
}

export function connectionState(networkUp: boolean, serviceUrl: string = remoteApiBaseUrl()): ConnectionState {
  if (isLoopbackUrl(serviceUrl)) return 'development';
  return networkUp ? 'online' : 'offline';
}

export const CONNECTION_LABELS: Record<ConnectionState, string> = {
  online: 'Online',
  development: 'Development service',
  offline: 'Offline',
};
