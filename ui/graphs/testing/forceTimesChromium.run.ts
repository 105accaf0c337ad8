// The force layout's timings in Chromium (run by bench/link-layout with
// LAYOUT_CHROMIUM=1, never by the test suite): a page of forceTimesPage.ts
// built with the interface's Vite, served on loopback, asked size by size.
import { rmSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { it } from 'vitest';
import { startBrowser } from '../../e2e/browser';
import { buildScriptPage } from '../../e2e/scriptPage';

const SIZES = (process.env.LAYOUT_PICTURE_NODES ?? '5000').split(/\s+/).map(Number);
const SHAPE = process.env.LAYOUT_SHAPE === 'tower' ? 'tower' : 'case';

it('times the layout in Chromium', async () => {
  const page = await buildScriptPage('kestrium-force-times-', `import { forceTimes } from ${JSON.stringify(fileURLToPath(new URL('./forceTimesPage.ts', import.meta.url)))};
     (window as any).forceTimes = forceTimes;`);
  const session = await startBrowser({ distDir: page.dist });
  try {
    await session.page.waitForFunction(() => 'forceTimes' in window);
    for (const n of SIZES) {
      const rounds = n > 100_000 ? 3 : 20;
      const lines = await session.page.evaluate(
        ([shape, size, r]) => (window as unknown as { forceTimes(s: string, n: number, r: number): Promise<string[]> }).forceTimes(shape as string, size as number, r as number),
        [SHAPE, n, rounds] as const,
      );
      for (const line of lines) console.log(`Chromium: ${line}`);
    }
    if (session.pageErrors.length) throw new Error(session.pageErrors.join('\n'));
  } finally {
    await session.close();
    rmSync(page.work, { recursive: true, force: true });
  }
});
