// The desktop window against the development service on loopback: the page
// takes the host's service address, the policy lets it through, and a
// colleague's shared suspect appears in the watchlist.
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

describe('suspect stores in the desktop window', () => {
  it('read the shared watchlist from the service the host names', async () => {
    expect(await app.exec<string>('return window.__KESTRIUM__.app.serviceBaseUrl')).toBe(service.apiBase);
    await app.exec('document.querySelector("button[aria-label=\'User Menu\']").click()');
    await app.waitFor('[...document.querySelectorAll("button, [role=menuitem]")].some((b) => b.textContent.trim() === "Watchlist")');
    await app.exec('[...document.querySelectorAll("button, [role=menuitem]")].find((b) => b.textContent.trim() === "Watchlist").click()');
    await app.waitFor('document.body.textContent.includes("Colleague Suspect")', 20_000);
    expect(await app.exec<boolean>('return document.body.textContent.includes("Shared by others")')).toBe(true);
  });
});
