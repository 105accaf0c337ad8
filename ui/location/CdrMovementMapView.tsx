// "CDR Movement Map": where the chosen A parties of the loaded CDRs were,
// event by event, one coloured path per number, with a replay of the events.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useCDRContext, useCdrAnalysis, type LocationTimelineEntry } from '../cdr';
import { formatDateTime } from '../base/dateUtils';
import type { ViewProps } from '../base/viewTypes';
import {
  TowerReloadBanner, writeKml, type MapMarker, type MapPath, type MapPoint,
} from '../maps';
import { useLACContext } from './LACContext';
import { useSlicedValue, utcDate } from './lacViewKit';
import {
  ANIMATION_STEP_MS, buildMovementData, currentMarkerRadius, CURRENT_MARKER_COLOR, cachedTimelineIndex, dataFileName, markerColor,
  MAX_MARKERS, movementDocumentName, movementEmptyText, movementKmlContent, thinMarkers, timelineDayRange, USAGE_COLORS, type MovementPoint,
} from './movementMap';
import { Dot, MovementPanels } from './movementViewKit';

const fmt = (d: Date) => formatDateTime(d);
const orDash = (v: string | undefined) => v || '—';

/** The two corners of all points: fitting to them fits every point, without handing the map the whole list. */
function corners(points: readonly MovementPoint[]): MapPoint[] {
  if (points.length === 0) return [];
  let south = Infinity, north = -Infinity, west = Infinity, east = -Infinity;
  for (const p of points) {
    if (p.lat < south) south = p.lat;
    if (p.lat > north) north = p.lat;
    if (p.lng < west) west = p.lng;
    if (p.lng > east) east = p.lng;
  }
  return [{ lat: south, lng: west }, { lat: north, lng: east }];
}

const NO_LOCATIONS: LocationTimelineEntry[] = [];

export function CdrMovementMapView(_props: ViewProps) {
  // Large lists are analysed in slices: the numbers appear when the timeline is built.
  const timelineRun = useCdrAnalysis('locationTimelineData');
  const locationTimelineData = timelineRun.value ?? NO_LOCATIONS;
  const { getTowerInfo, towerIndex } = useLACContext();
  const { uploadedFiles } = useCDRContext();
  const [numbers, setNumbers] = useState<string[]>([]);
  const [startDate, setStartDate] = useState('');
  const [endDate, setEndDate] = useState('');
  const [byType, setByType] = useState(false);
  const [playing, setPlaying] = useState(false);
  const [at, setAt] = useState(0);

  const indexCache = useRef({});
  const aparties = useMemo(() => [...new Set(locationTimelineData.map((e) => e.aparty))].sort(), [locationTimelineData]);
  // Without a bound of the investigator's the fields show the records' own
  // days (an empty date field would show today, which no record may touch).
  const dayRange = useMemo(() => timelineDayRange(locationTimelineData), [locationTimelineData]);
  const { value: data, running } = useSlicedValue(
    async (slicer) => {
      if (numbers.length === 0) return { tracks: [], events: [], unmapped: 0 };
      const index = await cachedTimelineIndex(locationTimelineData, indexCache.current, slicer);
      return buildMovementData(index, { numbers, startDate, endDate }, getTowerInfo, slicer);
    },
    [locationTimelineData, numbers, startDate, endDate, towerIndex],
  );
  const events = useMemo(() => data?.events ?? [], [data]);
  const thinned = useMemo(() => thinMarkers(events), [events]);
  const markers = useMemo<MapMarker[]>(
    () =>
      thinned.map((p) => ({
        id: p.event.id,
        lat: p.lat,
        lng: p.lng,
        radius: byType ? 6 : 5,
        color: markerColor(p, byType),
        popup: [`#${p.sequence} ${p.event.locationId}`, fmt(p.event.timestamp), orDash(p.event.address), orDash(p.event.usageType)],
      })),
    [thinned, byType],
  );
  const paths = useMemo<MapPath[]>(
    () => (data?.tracks ?? []).filter((t) => t.points.length >= 2).map((t) => ({ points: t.points, color: t.color, weight: 4, opacity: 0.8 })),
    [data],
  );
  const fitPoints = useMemo(() => corners(events), [events]);

  // The replay: one step every 800 ms over the whole event list, wrapping round.
  useEffect(() => {
    if (!playing || events.length === 0) return;
    const timer = setInterval(() => setAt((i) => (i + 1) % events.length), ANIMATION_STEP_MS);
    return () => clearInterval(timer);
  }, [playing, events.length]);
  useEffect(() => {
    if (events.length === 0) setPlaying(false);
  }, [events.length]);
  const now = playing && events.length > 0 ? events[Math.min(at, events.length - 1)] : undefined;
  const current = useMemo(
    () =>
      now && {
        lat: now.lat,
        lng: now.lng,
        radius: 8,
        radiusAtZoom: currentMarkerRadius,
        color: CURRENT_MARKER_COLOR,
        borderWidth: 3,
        popup: [{ text: 'বর্তমান', bold: true }, `#${now.sequence} ${now.event.locationId}`],
      },
    [now],
  );

  const add = (n: string) => {
    if (n && !numbers.includes(n)) setNumbers([...numbers, n]);
  };
  const remove = (n: string) => setNumbers(numbers.filter((x) => x !== n));
  const play = () => {
    setAt(0);
    setPlaying(true);
  };

  const docName = movementDocumentName(numbers);
  const pngPdfName = dataFileName('CDR_Movement_Map_', docName || 'all', `_${utcDate()}`);
  const kmlName = dataFileName('CDR_Movement_', docName || 'CDR_Movement', `_${utcDate()}`);
  const map = { paths, markers, fitPoints, current, tilesCrossOrigin: true };
  const colorToggle = (
    <label className="mv-inline-check">
      <input type="checkbox" checked={byType} onChange={(e) => setByType(e.target.checked)} data-testid="movement-by-type" />
      {' কালার বাই টাইপ (MOC/SMS)'}
    </label>
  );
  const animation = events.length > 0 && (
    <span className="mv-animation">
      {playing ? (
        <button type="button" className="btn btn-small btn-danger" onClick={() => setPlaying(false)}>স্টপ</button>
      ) : (
        <button type="button" className="btn btn-small btn-primary" onClick={play}>টাইমলাইন অ্যানিমেশন</button>
      )}
      {now && <span className="mv-now" data-testid="movement-now">{`এই স্থানে পৌঁছানো: ${fmt(now.event.timestamp)}`}</span>}
    </span>
  );

  return (
    <div className="lacv-view" data-testid="movement-map-view">
      <header>
        <h2> CDR Movement Map</h2>
        <p className="mv-muted">CDR ডেটা থেকে টাওয়ার ভিত্তিক চলাচলের পথ ম্যাপে দেখুন। Tower Database ফোল্ডার থেকে সিঙ্ক করা হয়।</p>
      </header>
      <TowerReloadBanner />
      {!timelineRun.value && <p className="mv-muted" data-testid="movement-timeline-progress">{`Building the location timeline... ${Math.round(timelineRun.progress * 100)}%`}</p>}
      <section className="card">
        <div className="lacv-fields">
          <label>
            Select Number(s) - মাল্টি তুলনা:
            <select value="" onChange={(e) => add(e.target.value)} data-testid="movement-add">
              <option value="">-- নম্বর যোগ করুন --</option>
              {aparties.filter((a) => !numbers.includes(a)).map((a) => (
                <option key={a} value={a}>{a}</option>
              ))}
            </select>
          </label>
          <label>
            Start Date:
            <input
              type="date" value={startDate || dayRange?.first || ''} min={dayRange?.first} max={dayRange?.last}
              onChange={(e) => setStartDate(e.target.value)} data-testid="movement-from"
            />
          </label>
          <label>
            End Date:
            <input
              type="date" value={endDate || dayRange?.last || ''} min={dayRange?.first} max={dayRange?.last}
              onChange={(e) => setEndDate(e.target.value)} data-testid="movement-to"
            />
          </label>
          {colorToggle}
        </div>
        {numbers.length > 0 && (
          <div className="mv-chips" data-testid="movement-chips">
            {numbers.map((n, i) => (
              <span key={n} className="mv-chip">
                <Dot color={data?.tracks[i]?.color ?? '#6b7280'} />
                {n}
                <button type="button" aria-label={`Remove ${n}`} onClick={() => remove(n)}>×</button>
              </span>
            ))}
          </div>
        )}
        {numbers.length > 1 && data && (
          <div className="mv-legend" data-testid="movement-number-legend">
            {data.tracks.map((t) => (
              <span key={t.number}><Dot color={t.color} />{t.number}</span>
            ))}
          </div>
        )}
        {byType && (
          <div className="mv-legend" data-testid="movement-usage-legend">
            {Object.entries(USAGE_COLORS).map(([k, c]) => (
              <span key={k}><Dot color={c} />{k}</span>
            ))}
          </div>
        )}
        {data && data.unmapped > 0 && events.length > 0 && (
          <p className="lacv-warning">{`${data.unmapped} টি ইভেন্টের জন্য Tower DB-তে কোঅর্ডিনেট নেই। শুধুমাত্র ম্যাপ করা যায় এমন পয়েন্টগুলো দেখানো হচ্ছে।`}</p>
        )}
        <div className="lacv-actions">{animation}</div>
      </section>
      <MovementPanels
        heading={`Movement Path (${events.length} stops)`}
        headingTestId="movement-count"
        note={events.length > MAX_MARKERS && ` (ম্যাপে ${markers.length} মার্কার দেখানো হচ্ছে)`}
        emptyText={movementEmptyText(running, numbers.length, uploadedFiles.length)}
        list={{
          items: events,
          rowHeight: 64,
          testId: 'movement-events',
          render: (p) => (
            <>
              <Dot color={markerColor(p, byType)} />
              <span className="mv-row-body">
                <strong>{fmt(p.event.timestamp)}</strong>
                <span>{`${p.event.locationId} · ${orDash(p.event.usageType)}`}</span>
                <span className="mv-muted">{orDash(p.event.address)}</span>
              </span>
            </>
          ),
        }}
        map={{
          map,
          label: 'CDR movement map',
          title: 'CDR Movement Map',
          canExport: events.length > 0,
          pngPdfName,
          kmlName,
          kml: () => {
            const k = movementKmlContent(data ?? { tracks: [], events: [], unmapped: 0 }, numbers);
            return writeKml(k.name, k.paths);
          },
          extra: <>{colorToggle}{animation}</>,
        }}
      />
    </div>
  );
}
