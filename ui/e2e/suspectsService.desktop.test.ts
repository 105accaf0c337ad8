// The desktop window against the development service on loopback: the page
// takes the host's service address and the policy lets it through. Inside the
// host the watchlist lives in the case database: this device's own suspects
// on the service are moved into it once, a colleague's shared one stays the
// colleague's.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { startDevService, type DevServiceProcess } from './devService';

let service: DevServiceProcess;

beforeAll(async () => {
  service = await startDevService();
  const registered = await fetch(`${service.apiBase}/register-device.php`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ device_id: 'colleague-device' }),
  });
  const { device_secret: secret } = (await registered.json()) as { device_secret: string };
  const seeded = await fetch(`${service.apiBase}/watchlist.php`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Device-Id': 'colleague-device', 'X-Device-Secret': secret },
    body: JSON.stringify({
      device_id: 'colleague-device', id: 'w-colleague', name: 'Colleague Suspect',
      msisdns: ['01711000999'], imeis: [], isShared: true,
    }),
  });
  expect(seeded.ok).toBe(true);
});

afterAll(async () => {
  await service?.stop();
});

// Started once the service is seeded; closed before it stops.
const app = desktopWindow('document.querySelector("nav[aria-label=Tabs]") !== null', {
  env: () => ({ KESTRIUM_SERVICE_URL: service.apiBase }),
  readyTimeoutMs: 30_000,
});

const call = <T,>(cmd: string, args: Record<string, unknown>) =>
  app.execAsync<T>(
    `const done = arguments[arguments.length - 1];
     window.__KESTRIUM__.invoke(arguments[0], arguments[1]).then((v) => done({ ok: v }), (e) => done({ error: String(e) }));`,
    [cmd, args],
  );

describe('suspect stores in the desktop window', () => {
  it('move this device\'s suspects from the service the host names into the case database, once', async () => {
    expect(await app.exec<string>('return window.__KESTRIUM__.app.serviceBaseUrl')).toBe(service.apiBase);
    // This device's own suspect on the service, as an earlier version kept it there.
    const device = await call<{ ok?: string }>('get_hardware_fingerprint', {});
    const posted = await call<{ ok?: { status: number } }>('service_request', {
      endpoint: 'watchlist.php',
      method: 'POST',
      body: { device_id: device.ok, id: 'w-own', name: 'Own Service Suspect', msisdns: ['01711000888'], imeis: [], isShared: false },
    });
    expect(posted.ok?.status).toBe(200);
    // The first start found the service empty; a window of that earlier version moves it now.
    await app.exec('localStorage.removeItem("kestriumCaseDataMoved"); window.__beforeReload = true; location.reload();');
    await app.waitFor('!window.__beforeReload && document.readyState === "complete" && document.querySelector("nav[aria-label=Tabs]")', 60_000);
    await app.exec('document.querySelector("button[aria-label=\'User Menu\']").click()');
    await app.waitFor('[...document.querySelectorAll("button, [role=menuitem]")].some((b) => b.textContent.trim() === "Watchlist")');
    await app.exec('[...document.querySelectorAll("button, [role=menuitem]")].find((b) => b.textContent.trim() === "Watchlist").click()');
    await app.waitFor('document.body.textContent.includes("Own Service Suspect")', 30_000);
    const rows = await call<{ ok?: { id: string }[] }>('db_get_watchlist', {});
    expect(rows.ok?.map((r) => r.id)).toEqual(['w-own']);
    expect(await app.exec<boolean>('return document.body.textContent.includes("Colleague Suspect")')).toBe(false);
  }, 120_000);
});
