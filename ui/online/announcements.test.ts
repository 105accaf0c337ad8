import { afterEach, describe, expect, it, vi } from 'vitest';
import { announcementStyle, getAnnouncements, parseServerJsonResponse } from './announcements';
import { remoteApiBaseUrl } from './remoteApiBaseUrl';

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__KESTRIUM__;
  vi.unstubAllGlobals();
});

describe('parseServerJsonResponse', () => {
  const base = remoteApiBaseUrl();
  it.each([
    ['[]', 200, []],
    ['{"error":"x"}', 500, { error: 'x' }],
    [' [1] ', 200, [1]],
  ])('%j (%i) parses', async (body, status, value) => {
    await expect(parseServerJsonResponse(new Response(body, { status }))).resolves.toEqual(value);
  });
  it.each([
    ['', 502, `Server returned empty response (502). Check if API is available at ${base}`],
    ['  \n ', 200, `Server returned empty response (200). Check if API is available at ${base}`],
    ['<html>gateway</html>', 200, `Invalid server response. Ensure announcements.php exists at ${base}`],
  ])('%j (%i) fails', async (body, status, message) => {
    await expect(parseServerJsonResponse(new Response(body, { status }))).rejects.toThrow(message);
  });
});

describe('getAnnouncements', () => {
  it.each([
    [200, '[{"id":1}]', { value: [{ id: 1 }] }],
    [500, '{"error":"database is down"}', { error: 'database is down' }],
    [500, '{"error":""}', { error: 'Failed to load announcements' }],
    [404, '{"detail":"nope"}', { error: 'Failed to load announcements' }],
  ])('in a browser: %i %s', async (status, body, expected) => {
    const fetchSpy = vi.fn(async (..._a: unknown[]) => new Response(body, { status }));
    vi.stubGlobal('fetch', fetchSpy);
    const result = await getAnnouncements().then(
      (value) => ({ value }),
      (e: Error) => ({ error: e.message }),
    );
    expect(result).toEqual(expected);
    expect(fetchSpy.mock.calls[0][0]).toBe(`${remoteApiBaseUrl()}/announcements.php`);
  });

  it('uses the host command inside the desktop host', async () => {
    const invoke = vi.fn(async () => ({ error: 'served with 500' }));
    (globalThis as Record<string, unknown>).__KESTRIUM__ = { invoke, event: {}, app: {} };
    const fetchSpy = vi.fn();
    vi.stubGlobal('fetch', fetchSpy);
    await expect(getAnnouncements()).resolves.toEqual({ error: 'served with 500' });
    expect(invoke).toHaveBeenCalledWith('get_announcements', {});
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe('announcementStyle', () => {
  it.each([
    ['info', 'announcement-info'],
    ['warning', 'announcement-warning'],
    ['success', 'announcement-success'],
    ['primary', 'announcement-primary'],
    ['danger', 'announcement-info'],
    [undefined, 'announcement-info'],
    ['toString', 'announcement-info'],
  ])('%s -> %s', (type, cls) => expect(announcementStyle(type)).toBe(cls));
});
