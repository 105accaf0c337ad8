// Shared setup of every unit test file (vitest.config.ts `setupFiles`). After
// each test whatever it mounted with Testing Library is unmounted (so the
// providers end the work they started), and the network guard of
// fetchGuard.ts is checked, once more after the file's last test so a request
// made late still fails the file.
import { afterAll, afterEach } from 'vitest';
import { checkFetchGuard, installFetchGuard } from './fetchGuard';

installFetchGuard();

afterEach(async () => {
  // Only a page with something on it can hold a mounted tree; other files never load Testing Library.
  if (typeof document === 'undefined' || document.body?.childElementCount === 0) return;
  const { cleanup } = await import('@testing-library/react');
  cleanup();
});
afterEach(checkFetchGuard);
afterAll(checkFetchGuard);
