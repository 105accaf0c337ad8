// Interface frame figures (run by bench/interface-frame, never by the test
// suite): parseDate cost per call, gzip size of the first-load bundle, and
// the time to first paint of the frame in the desktop window.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { it } from 'vitest';
import { parseDate } from '../../base/dateUtils';

const pad = (n: number) => (n < 10 ? '0' + n : String(n));

// The forms operator files carry, with varying values.
const FORMS: Array<[string, (i: number) => string]> = [
  ['dd/mm/yyyy HH:MM:SS', (i) => `${pad(13 + (i % 15))}/${pad(1 + (i % 12))}/2023 ${pad(i % 24)}:${pad(i % 60)}:${pad((i * 7) % 60)}`],
  ['mm/dd/yyyy HH:MM', (i) => `${pad(1 + (i % 12))}/${pad(1 + (i % 12))}/2024 ${pad(i % 24)}:${pad(i % 60)}`],
  ['yyyy-mm-dd HH:MM:SS', (i) => `2023-${pad(1 + (i % 12))}-${pad(1 + (i % 28))} ${pad(i % 24)}:${pad(i % 60)}:${pad(i % 60)}`],
  ['yyyy-mm-dd', (i) => `2023-${pad(1 + (i % 12))}-${pad(1 + (i % 28))}`],
  ['dd-mm-yyyy', (i) => `${pad(13 + (i % 15))}-${pad(1 + (i % 12))}-2023`],
  ['yyyymmddHHMMSS', (i) => `2023${pad(1 + (i % 12))}${pad(1 + (i % 28))}${pad(i % 24)}${pad(i % 60)}${pad(i % 60)}`],
  ['ISO with Z', (i) => `2023-${pad(1 + (i % 12))}-${pad(1 + (i % 28))}T${pad(i % 24)}:${pad(i % 60)}:00.000Z`],
  ['ISO with offset', (i) => `2023-${pad(1 + (i % 12))}-${pad(1 + (i % 28))}T${pad(i % 24)}:${pad(i % 60)}:00+06:00`],
  ['dd Mon yyyy HH:MM', (i) => `${1 + (i % 28)} ${['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][i % 12]} 2023 ${pad(i % 24)}:${pad(i % 60)}`],
  ['no date', (i) => (i % 2 ? '0171' + (1000000 + i) : 'N/A')],
];

function time(texts: string[]): { ns: number; valid: number } {
  let valid = 0;
  const t0 = process.hrtime.bigint();
  for (let k = 0; k < texts.length; k++) if (parseDate(texts[k]) !== null) valid++;
  const t1 = process.hrtime.bigint();
  return { ns: Number(t1 - t0) / texts.length, valid };
}

it('parseDate over 1,000,000 mixed texts', () => {
  const n = Number(process.env.PARSE_DATE_TEXTS ?? 1_000_000);
  const mixed: string[] = new Array(n);
  for (let i = 0; i < n; i++) mixed[i] = FORMS[i % FORMS.length][1](i);
  time(mixed.slice(0, 50_000)); // warm-up
  const all = time(mixed);
  console.log(`parseDate: ${n.toLocaleString('en')} mixed texts, ${all.ns.toFixed(1)} ns per call (${all.valid.toLocaleString('en')} dates)`);
  for (const [name, make] of FORMS) {
    const texts = Array.from({ length: 100_000 }, (_, i) => make(i));
    console.log(`  ${name.padEnd(22)} ${time(texts).ns.toFixed(1)} ns per call`);
  }
});

it('first-load bundle size', () => {
  const dist = process.env.FRAME_BENCH_DIST;
  if (!dist || !existsSync(join(dist, 'index.html'))) {
    console.log('first-load bundle: FRAME_BENCH_DIST not built, skipped');
    return;
  }
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  const refs = [...html.matchAll(/(?:src|href)="\.\/(assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]);
  let raw = html.length;
  let gz = gzipSync(html, { level: 9 }).length;
  const lines: string[] = [];
  for (const ref of refs) {
    const bytes = readFileSync(join(dist, ref));
    const g = gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gz += g;
    lines.push(`  ${ref.padEnd(40)} ${(bytes.length / 1024).toFixed(1)} KiB, gzip ${(g / 1024).toFixed(1)} KiB`);
  }
  const fonts = readdirSync(join(dist, 'assets')).filter((f) => f.startsWith('inter-latin-') && f.endsWith('.woff2'));
  const fontBytes = fonts.reduce((a, f) => a + readFileSync(join(dist, 'assets', f)).length, 0);
  console.log(`first-load bundle: index.html + ${refs.length} files, ${(raw / 1024).toFixed(1)} KiB, gzip ${(gz / 1024).toFixed(1)} KiB`);
  for (const l of lines) console.log(l);
  console.log(`  Inter woff2 (${fonts.length} weights, loaded as used): ${(fontBytes / 1024).toFixed(1)} KiB`);
});

it('time to first paint of the frame in the desktop window', async () => {
  if (!process.env.DISPLAY) {
    console.log('desktop first paint: no X display (run under xvfb-run -a), skipped');
    return;
  }
  const { startDesktop, defaultExecutable } = await import('../../e2e/desktop');
  if (!existsSync(defaultExecutable())) {
    console.log(`desktop first paint: ${defaultExecutable()} not built, skipped`);
    return;
  }
  const runs = Number(process.env.FRAME_BENCH_RUNS ?? 3);
  const results: Array<{ fcp: number; mounted: number; wall: number }> = [];
  for (let r = 0; r < runs; r++) {
    const t0 = Date.now();
    const app = await startDesktop();
    try {
      await app.waitFor('performance.getEntriesByName("kestrium-frame-mounted").length > 0', 30_000);
      const wall = Date.now() - t0;
      const m = await app.exec<{ fcp: number; mounted: number }>(
        'const p = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");' +
          'return { fcp: p ? p.startTime : -1, mounted: performance.getEntriesByName("kestrium-frame-mounted")[0].startTime };',
      );
      results.push({ ...m, wall });
    } finally {
      // The web view may still be writing its shader cache while the profile is removed.
      await app.close().catch(() => {});
    }
  }
  const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const fcp = results.map((x) => x.fcp).filter((x) => x >= 0);
  console.log(
    `desktop first paint (median of ${runs}): frame mounted ${median(results.map((x) => x.mounted)).toFixed(0)} ms after navigation start` +
      (fcp.length ? `, first contentful paint ${median(fcp).toFixed(0)} ms` : ', first contentful paint not reported by the web view') +
      `; process start to frame mounted (incl. WebDriver) ${median(results.map((x) => x.wall))} ms`,
  );
}, 300_000);
