import { createServer, type IncomingMessage, type Server } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { allowFetch } from '../base/testing/fetchGuard';
import { geocodePlace, geocoderSearchUrl, readGeocodeAnswer } from './geocoder';

// A loopback geocoder: the answer body is chosen by the query text.
const answers: Record<string, { status?: number; body: string }> = {
  Mirpur: { body: JSON.stringify([{ lat: '23.8223', lon: '90.3654', display_name: 'Mirpur, Dhaka' }]) },
  nan: { body: JSON.stringify([{ lat: 'NaN', lon: '90.1' }]) },
  far: { body: JSON.stringify([{ lat: '91.5', lon: '90.1' }]) },
  east: { body: JSON.stringify([{ lat: '23.5', lon: '180.01' }]) },
  empty: { body: '[]' },
  broken: { body: '<html>busy</html>' },
  down: { status: 503, body: 'busy' },
};
let server: Server;
let base: string;
const seen: IncomingMessage[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    seen.push(req);
    const q = new URL(req.url ?? '/', 'http://x').searchParams.get('q') ?? '';
    const a = answers[q] ?? { body: '[]' };
    res.writeHead(a.status ?? 200, { 'Content-Type': 'application/json' }).end(a.body);
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const addr = server.address();
  base = `http://127.0.0.1:${typeof addr === 'object' && addr ? addr.port : 0}/geo/`;
  allowFetch(base);
});

afterAll(() => new Promise<void>((ok) => server.close(() => ok())));

describe('place search through the geocoder', () => {
  it('asks /search for one JSON answer in Bengali or English and reads the first place', async () => {
    expect(await geocodePlace('Mirpur', { setting: base })).toEqual({ kind: 'found', lat: 23.8223, lng: 90.3654, address: 'Mirpur, Dhaka' });
    const req = seen[seen.length - 1];
    expect(req.url).toBe('/geo/search?format=json&q=Mirpur&limit=1');
    expect(req.headers['accept-language']).toBe('bn,en');
    await geocodePlace('ঢাকা নিউ মার্কেট', { setting: base });
    expect(seen[seen.length - 1].url).toBe(`/geo/search?format=json&q=${encodeURIComponent('ঢাকা নিউ মার্কেট')}&limit=1`);
  });

  it.each(['nan', 'far', 'east', 'empty'])('counts the answer "%s" as no result', async (q) => {
    expect(await geocodePlace(q, { setting: base })).toEqual({ kind: 'none' });
  });

  it.each(['broken', 'down'])('reports the failed request "%s"', async (q) => {
    expect((await geocodePlace(q, { setting: base })).kind).toBe('failed');
  });

  it('fails cleanly when the geocoder cannot be reached, and is off without a usable address', async () => {
    const closed = createServer();
    await new Promise<void>((ok) => closed.listen(0, '127.0.0.1', ok));
    const addr = closed.address();
    await new Promise<void>((ok) => closed.close(() => ok()));
    const port = typeof addr === 'object' && addr ? addr.port : 0;
    // A real refused connection, on the port just closed.
    const disallow = allowFetch(`http://127.0.0.1:${port}`);
    expect((await geocodePlace('Mirpur', { setting: `http://127.0.0.1:${port}` })).kind).toBe('failed');
    disallow();
    for (const setting of ['', 'not a url', 'http://geocoder.example.com', 'ftp://127.0.0.1']) {
      expect((await geocodePlace('Mirpur', { setting })).kind).toBe('off');
    }
    expect(geocoderSearchUrl('https://nominatim.openstreetmap.org')).toEqual({ url: new URL('https://nominatim.openstreetmap.org/search') });
  });

  it('takes the typed text as the address when the answer has no name', () => {
    expect(readGeocodeAnswer([{ lat: 22.3, lon: '91.8' }], 'Agrabad')).toEqual({ kind: 'found', lat: 22.3, lng: 91.8, address: 'Agrabad' });
    expect(readGeocodeAnswer([{ lat: '', lon: '' }], 'x')).toEqual({ kind: 'none' });
    expect(readGeocodeAnswer({ lat: 1, lon: 1 }, 'x')).toEqual({ kind: 'none' });
  });
});
