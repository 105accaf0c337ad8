// The built-in updater of the real host, asked by the page over the event
// channel, against a loopback update service: update-available with the
// manifest, or update-status "UPTODATE", and no dialog.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { randomBytes } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';

let server: Server;
const requests: string[] = [];
let answer: { status: number; body?: string } = { status: 204 };
let port = 0;
let publicKey = '';

beforeAll(async () => {
  server = createServer((req, res) => {
    requests.push(req.url ?? '');
    res.writeHead(answer.status, { 'Content-Type': 'application/json' });
    res.end(answer.body ?? '');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  port = (server.address() as AddressInfo).port;
  // A public key of the minisign form, made here; nothing is ever signed with it.
  const keyLine = Buffer.concat([Buffer.from('Ed'), randomBytes(40)]).toString('base64');
  publicKey = Buffer.from(`untrusted comment: minisign public key\n${keyLine}\n`).toString('base64');
});

afterAll(async () => {
  await new Promise<void>((resolve) => server.close(() => resolve()));
});

// 204 at start: the start-up check ends without a dialog.
const app = desktopWindow('window.__KESTRIUM__', {
  env: () => ({ KESTRIUM_SERVICE_URL: `http://127.0.0.1:${port}/api`, KESTRIUM_UPDATE_PUBKEY: publicKey }),
});

beforeAll(async () => {
  for (let i = 0; i < 100 && requests.length === 0; i++) await new Promise((r) => setTimeout(r, 100));
});

/** Emits the check event in the page and settles on the host's first answer. */
const pageCheck = () =>
  app.execAsync<{ event: string; payload: unknown }>(
    `const done = arguments[arguments.length - 1];
     const ev = window.__KESTRIUM__.event;
     const stops = [];
     const finish = (e) => { stops.forEach((s) => s()); done({ event: e.event, payload: e.payload }); };
     Promise.all([ev.listen('kestrium://update-available', finish), ev.listen('kestrium://update-status', finish)])
       .then((s) => { stops.push(...s); return ev.emit('kestrium://update-check'); });`,
  );

describe('built-in updater in the desktop host', () => {
  it('asks the service for this build platform and tells the page the same', async () => {
    expect(requests[0]).toMatch(/^\/api\/check-update\.php\?version=1\.0\.2&target=linux&arch=[a-z0-9_]+$/);
    const arch = requests[0].split('arch=')[1];
    expect(await app.exec('return [window.__KESTRIUM__.app.target, window.__KESTRIUM__.app.arch]')).toEqual(['linux', arch]);
  });

  it('answers the page check with events only', async () => {
    answer = { status: 204 };
    expect(await pageCheck()).toEqual({ event: 'kestrium://update-status', payload: { status: 'UPTODATE' } });

    answer = {
      status: 200,
      body: JSON.stringify({ version: '2.0.0', notes: 'Faster maps', pub_date: '2026-12-01T00:00:00Z', url: `http://127.0.0.1:${port}/p.zip`, signature: '' }),
    };
    expect(await pageCheck()).toEqual({
      event: 'kestrium://update-available',
      payload: { version: '2.0.0', date: '2026-12-01T00:00:00Z', body: 'Faster maps' },
    });
    // No native box was opened for the page's check.
    expect(app.windowTitles().some((t) => t.includes('A new version'))).toBe(false);
  });

  it('reports a refused install of the found update as an error status', async () => {
    const status = await app.execAsync<unknown>(
      `const done = arguments[arguments.length - 1];
       const ev = window.__KESTRIUM__.event;
       ev.listen('kestrium://update-status', (e) => done(e.payload))
         .then(() => ev.emit('kestrium://update-install'));`,
    );
    // The manifest carried no signature: the download is refused before anything is written or started.
    expect(status).toEqual({ status: 'ERROR', error: 'Invalid package signature: the package has no signature.' });
  });
});
