import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { describe, expect, it } from 'vitest';
import { allowFetch, checkFetchGuard, mockFetch } from './fetchGuard';

// Each case settles the guard itself (checkFetchGuard), so the shared check after it finds nothing.
describe('the network guard of unit tests', () => {
  it('refuses a request nobody answered and fails the test naming the address', async () => {
    await expect(fetch('https://example.com/a.json')).rejects.toThrow('https://example.com/a.json');
    await expect(fetch(new URL('http://localhost:3000/tower-database/manifest.json'))).rejects.toThrow(TypeError);
    expect(checkFetchGuard).toThrow(/example\.com\/a\.json \(in ".*refuses a request.*"\)\n.*localhost:3000\/tower-database\/manifest\.json/);
    // Reported once.
    expect(checkFetchGuard).not.toThrow();
  });

  it("answers with the test's own answer, leaves an address it does not answer refused, and is gone after the test", async () => {
    const own = mockFetch((url) => (url.endsWith('/known') ? new Response('yes') : undefined));
    expect(await (await fetch('https://service.example/known')).text()).toBe('yes');
    await expect(fetch('https://service.example/other')).rejects.toThrow('https://service.example/other');
    expect(own).toHaveBeenCalledTimes(2);
    expect(checkFetchGuard).toThrow('https://service.example/other');
    expect(globalThis.fetch).not.toBe(own);
    await expect(fetch('https://service.example/known')).rejects.toThrow(TypeError);
    expect(checkFetchGuard).toThrow('https://service.example/known');
  });

  it('lets a loopback server of the test through until it is disallowed', async () => {
    const server = createServer((_req, res) => res.end('here'));
    await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
    const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    try {
      const disallow = allowFetch(origin);
      expect(await (await fetch(`${origin}/x`)).text()).toBe('here');
      disallow();
      await expect(fetch(`${origin}/x`)).rejects.toThrow(`${origin}/x`);
      expect(checkFetchGuard).toThrow(`${origin}/x`);
    } finally {
      await new Promise((ok) => server.close(ok));
    }
  });
});
