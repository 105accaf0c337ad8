// Shared setup of every unit test file (vitest.config.ts `setupFiles`). Page
// tests wait up to 10 s for what they look for. After each test whatever it
// mounted with Testing Library is unmounted (so the providers end the work
// they started), and the network guard of fetchGuard.ts is checked, once more
// after the file's last test so a request made late still fails the file.
import { afterAll, afterEach } from 'vitest';
import { checkFetchGuard, installFetchGuard } from './fetchGuard';

installFetchGuard();

if (typeof document !== 'undefined') {
  // Views answer after loopback requests and sliced work: on a busy machine
  // that takes more than Testing Library's default 1 s wait.
  const { configure } = await import('@testing-library/react');
  configure({ asyncUtilTimeout: 10_000 });
}

afterEach(async () => {
  // Only a page with something on it can hold a mounted tree; other files never load Testing Library.
  if (typeof document === 'undefined' || document.body?.childElementCount === 0) return;
  const { cleanup } = await import('@testing-library/react');
  cleanup();
});
afterEach(checkFetchGuard);
afterAll(checkFetchGuard);
