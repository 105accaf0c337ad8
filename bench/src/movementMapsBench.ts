// Movement map data preparation and the tower table's search and sort. Run
// through bench/movement-maps, which generates the 1,000,000-row demo tower
// set, bundles this file and then times the first draw in Chromium.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { loadTowerDatabaseFromAssets, type TowerRecord } from '../../ui/towers/towerDatabase';
import { buildTowerIndex, lookupTower } from '../../ui/towers/towerIndex';
import { buildMovementData, indexTimeline, thinMarkers, type MovementEvent } from '../../ui/location/movementMap';
import { buildTowerTableIndex, searchTowers, sortedTowerPositions, type TowerColumn, type TowerSort } from '../../ui/location/towerTable';
import { createTimeSlicer } from '../../ui/location/timeSlicer';
import { gc, mulberry32 } from './benchKit';

const dir = process.argv[2];
if (!dir) throw new Error('usage: movementMapsBench <tower-database folder>');

const ms = (t: number) => `${t.toFixed(1)} ms`;

const rand = mulberry32(20260311);

const fetchFromDisk = async (url: string) => {
  const name = decodeURIComponent(url.slice(url.lastIndexOf('/') + 1));
  try {
    return new Response(await readFile(join(dir, name)));
  } catch {
    return new Response('', { status: 404 });
  }
};

function time<T>(work: () => T): [T, number] {
  const t0 = performance.now();
  const v = work();
  return [v, performance.now() - t0];
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function towerTable(towers: TowerRecord[]) {
  console.log(`Tower table over ${towers.length.toLocaleString('en')} tower rows (the demo set, duplicates included)`);
  gc();
  const index = buildTowerTableIndex(towers);
  const [, textMs] = time(() => index.searchText());
  const [, lacMs] = time(() => index.order('lac'));
  console.log(`  once per tower list: search text ${ms(textMs)}, LAC order ${ms(lacMs)} (first screen)`);
  let sort: TowerSort = { key: 'lac', dir: 'asc' };
  const keystroke = (text: string) =>
    time(() => {
      const matches = searchTowers(index, text);
      const order = sortedTowerPositions(index, matches, sort);
      return Array.from(order.subarray(0, 10), (i) => towers[i]);
    })[1];
  for (const phrase of ['kumarpara haat', 'ward no. 17', 'robi']) {
    index.lastSearch = undefined;
    const times: number[] = [];
    for (let i = 1; i <= phrase.length; i++) times.push(keystroke(phrase.slice(0, i)));
    console.log(`  typing "${phrase}": per keystroke first ${ms(times[0])}, median ${ms(median(times))}, longest ${ms(Math.max(...times))}`);
  }
  index.lastSearch = undefined;
  const fresh = ['dhaka', '4g', '1200', 'x'].map((q) => {
    index.lastSearch = undefined;
    return keystroke(q);
  });
  console.log(`  a fresh search (pasted text), longest of 4: ${ms(Math.max(...fresh))}`);
  const cols: TowerColumn[] = ['ci', 'latitude', 'address', 'operator', 'azimuth', 'lac'];
  const first: string[] = [];
  const again: number[] = [];
  for (const c of cols) {
    sort = { key: c, dir: 'asc' };
    first.push(`${c} ${ms(time(() => sortedTowerPositions(index, null, sort))[1])}`);
    sort = { key: c, dir: 'desc' };
    again.push(time(() => sortedTowerPositions(index, null, sort))[1]);
  }
  console.log(`  header click, first on a column (builds its order): ${first.join(', ')}`);
  console.log(`  header click again (order kept): longest ${ms(Math.max(...again))}`);
  sort = { key: 'address', dir: 'asc' };
  index.lastSearch = undefined;
  console.log(`  search "dhaka" sorted by address: ${ms(keystroke('dhaka'))}`);
}

async function movement(towers: TowerRecord[]) {
  const NUMBERS = 6;
  const PER_NUMBER = 100_000;
  const towerIndex = buildTowerIndex(towers);
  const lookup = (lac: unknown, ci: unknown) => lookupTower(towerIndex, lac, ci);
  const timeline: MovementEvent[] = [];
  const start = Date.UTC(2026, 2, 1);
  for (let n = 0; n < NUMBERS; n++) {
    const aparty = `88017112233${40 + n}`;
    let t = start;
    for (let i = 0; i < PER_NUMBER; i++) {
      t += 1000 + Math.floor(rand() * 60_000);
      const tw = towers[Math.floor(rand() * towers.length)];
      // Half the events carry their own coordinates, half are placed through the tower database.
      const own = rand() < 0.5;
      timeline.push({
        id: `e${n}-${i}`, timestamp: new Date(t), aparty, usageType: ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS'][i % 5],
        locationId: `${tw.lac}-${tw.ci}`, address: tw.address ?? '', latitude: own ? tw.latitude : undefined, longitude: own ? tw.longitude : undefined,
      });
    }
  }
  gc();
  console.log(`\nMovement map, ${NUMBERS} numbers x ${PER_NUMBER.toLocaleString('en')} events`);
  const slicer = createTimeSlicer();
  const t00 = performance.now();
  const index = await indexTimeline(timeline, slicer);
  const indexMs = performance.now() - t00;
  const t0 = performance.now();
  const data = await buildMovementData(index, { numbers: [...index.keys()], startDate: '', endDate: '' }, lookup, slicer);
  const buildMs = performance.now() - t0;
  const longest = slicer.finish();
  const [markers, thinMs] = time(() => thinMarkers(data.events));
  console.log(`  grouping by number (once per timeline): ${ms(indexMs)}`);
  console.log(`  points of all numbers with tower placement and the merged event list: ${ms(buildMs)} wall; longest block of both ${ms(longest)}`);
  console.log(`  marker thinning: ${ms(thinMs)} -> ${markers.length} markers for ${data.events.length.toLocaleString('en')} points, ${data.unmapped} unmapped`);
}

async function main() {
  const quiet = console.log;
  console.log = () => {};
  const towers = await loadTowerDatabaseFromAssets({ fetch: fetchFromDisk, pageUrl: 'file:///x/index.html', yieldToUi: async () => {} });
  console.log = quiet;
  // The table shows the list as loaded; the demo set is padded to 1,000,000 rows with repeats.
  const rows: TowerRecord[] = [];
  for (let i = 0; rows.length < 1_000_000; i++) rows.push(towers[i % towers.length]);
  towerTable(rows);
  await movement(towers);
}

await main();
