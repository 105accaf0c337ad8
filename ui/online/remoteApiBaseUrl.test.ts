import { afterEach, describe, expect, it } from 'vitest';
import { remoteApiBaseUrl } from './remoteApiBaseUrl';

describe('remoteApiBaseUrl', () => {
  afterEach(() => {
    delete (globalThis as Record<string, unknown>).__KESTRIUM__;
  });

  it('follows the desktop host, without a trailing slash', () => {
    (globalThis as Record<string, unknown>).__KESTRIUM__ = { app: { serviceBaseUrl: 'http://127.0.0.1:8787/api/' } };
    expect(remoteApiBaseUrl()).toBe('http://127.0.0.1:8787/api');
  });

  it('falls back to the build setting outside the host or when the host names none', () => {
    const outside = remoteApiBaseUrl();
    (globalThis as Record<string, unknown>).__KESTRIUM__ = { app: { serviceBaseUrl: '  ' } };
    expect(remoteApiBaseUrl()).toBe(outside);
    expect(outside).toMatch(/^https?:\/\/.+\/api$/);
  });
});
