// Benchmark of the watch marks: index build and isWatched-style lookups, and
// phoneNumbersMatch over CDR-sized row counts. Prints figures; asserts nothing.
// Run: npx vitest run --config ../bench/suspects.vitest.config.mjs
import { it } from 'vitest';
import { buildWatchIndex, lookupWatched } from '../watchlist';
import { getPhoneNumberVariants, phoneNumbersMatch } from '../../records/phoneNumberMatching';
import type { WatchlistSuspect } from '../../records/watchlistTypes';

const ROWS = Number(process.env.MATCH_ROWS ?? 1_000_000);
const SUSPECTS = Number(process.env.MATCH_SUSPECTS ?? 500);
const num = (i: number) => `017${String(i % 99_999_999).padStart(8, '0')}`;

it('watch marks', () => {
  const suspects: WatchlistSuspect[] = Array.from({ length: SUSPECTS }, (_, i) => ({
    id: String(i), name: `S${i}`, msisdns: [num(i * 7919), num(i * 104729)], imeis: [`35${String(i).padStart(13, '0')}`], createdAt: '',
  }));
  let t = performance.now();
  const index = buildWatchIndex(suspects);
  const buildMs = performance.now() - t;

  const rows = Array.from({ length: ROWS }, (_, i) => num(i * 31));
  t = performance.now();
  let hits = 0;
  for (const r of rows) if (lookupWatched(index, r)) hits++;
  const lookupMs = performance.now() - t;

  // Spelling-blind marks: every variant of the row's number against the index.
  t = performance.now();
  let variantHits = 0;
  for (const r of rows) if (getPhoneNumberVariants(r).some((v) => index.has(v))) variantHits++;
  const variantMs = performance.now() - t;

  const pairs = Math.min(ROWS, 200_000);
  t = performance.now();
  let matches = 0;
  for (let i = 0; i < pairs; i++) if (phoneNumbersMatch(rows[i], '+88' + rows[(i * 13) % pairs])) matches++;
  const matchMs = performance.now() - t;

  console.log(
    [
      `watch index of ${SUSPECTS} suspects: ${buildMs.toFixed(2)} ms`,
      `exact lookups, ${ROWS} rows: ${lookupMs.toFixed(0)} ms (${hits} marked)`,
      `variant lookups, ${ROWS} rows: ${variantMs.toFixed(0)} ms (${variantHits} marked)`,
      `phoneNumbersMatch, ${pairs} pairs: ${matchMs.toFixed(0)} ms (${matches} matches)`,
    ].join('\n'),
  );
});
