// Bench page: prepares 6 numbers x 100,000 events as the movement map does
// and draws them with the map view, timing preparation, first draw and the
// frames while panning. Driven by movementDrawBench.run.ts.
import { createRoot } from 'react-dom/client';
import type L from 'leaflet';
import { MapView, type MapMarker, type MapPath } from '../../../maps';
import { buildMovementData, indexTimeline, markerColor, thinMarkers, type MovementEvent } from '../../movementMap';
import { createTimeSlicer } from '../../timeSlicer';

interface Figures {
  prepareMs: number;
  prepareLongestBlockMs: number;
  firstDrawMs: number;
  longestTaskMs: number;
  panFrames: number;
  panLongestFrameMs: number;
  panMedianFrameMs: number;
  panCallMedianMs: number;
  markers: number;
  points: number;
}

const longTasks: number[] = [];
new PerformanceObserver((list) => {
  for (const e of list.getEntries()) longTasks.push(e.duration);
}).observe({ type: 'longtask', buffered: true });

const frame = () => new Promise<number>((r) => requestAnimationFrame(r));

function timeline(numbers: number, perNumber: number): MovementEvent[] {
  let seed = 7;
  const rand = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  const out: MovementEvent[] = [];
  for (let n = 0; n < numbers; n++) {
    let t = Date.UTC(2026, 2, 1);
    let lat = 23.7 + n * 0.05;
    let lng = 90.4;
    for (let i = 0; i < perNumber; i++) {
      t += 1000 + Math.floor(rand() * 60_000);
      lat = Math.min(26, Math.max(21, lat + (rand() - 0.5) * 0.02));
      lng = Math.min(92.5, Math.max(88.2, lng + (rand() - 0.5) * 0.02));
      out.push({ id: `${n}-${i}`, timestamp: new Date(t), aparty: `880171122334${n}`, usageType: ['MOC', 'MTC', 'SMSMO'][i % 3], locationId: `1-${i}`, address: '', latitude: lat, longitude: lng });
    }
  }
  return out;
}

async function run(numbers: number, perNumber: number): Promise<Figures> {
  const events = timeline(numbers, perNumber);
  await frame();
  longTasks.length = 0;
  const t0 = performance.now();
  const slicer = createTimeSlicer();
  const data = await buildMovementData(await indexTimeline(events, slicer), { numbers: [...new Set(events.map((e) => e.aparty))], startDate: '', endDate: '' }, () => undefined, slicer);
  const prepareMs = performance.now() - t0;
  const prepareLongestBlockMs = slicer.finish();
  const paths: MapPath[] = data.tracks.map((t) => ({ points: t.points, color: t.color }));
  const markers: MapMarker[] = thinMarkers(data.events).map((p) => ({ lat: p.lat, lng: p.lng, radius: 5, color: markerColor(p, false) }));
  const fit = [data.events[0], data.events[data.events.length - 1]];
  let map: L.Map | null = null;
  const t1 = performance.now();
  createRoot(document.getElementById('root')!).render(<MapView paths={paths} markers={markers} fitPoints={fit} onMap={(m) => (map = m)} />);
  while (!document.querySelector('[data-marker-count]')) await frame();
  await frame();
  await frame();
  const firstDrawMs = performance.now() - t1;
  const longestTaskMs = Math.max(0, ...longTasks);
  // Pan for about a second and time the frames.
  const frames: number[] = [];
  const calls: number[] = [];
  let last = await frame();
  for (let i = 0; i < 30; i++) {
    const c0 = performance.now();
    map!.panBy([i % 20 < 10 ? 25 : -25, 10], { animate: false });
    calls.push(performance.now() - c0);
    const now = await frame();
    frames.push(now - last);
    last = now;
  }
  const sorted = [...frames].sort((a, b) => a - b);
  return {
    prepareMs, prepareLongestBlockMs, firstDrawMs, longestTaskMs, panFrames: frames.length,
    panLongestFrameMs: sorted[sorted.length - 1], panMedianFrameMs: sorted[Math.floor(sorted.length / 2)],
    panCallMedianMs: [...calls].sort((a, b) => a - b)[Math.floor(calls.length / 2)], markers: markers.length, points: data.events.length,
  };
}

(window as unknown as { runDraw: typeof run }).runDraw = run;
document.body.dataset.ready = '1';
