// "Tower Travel Pattern Tracker": one number's LAC records as the ordered
// cells it stayed at, drawn on the map through the tower database.
import { useEffect, useMemo, useState } from 'react';
import { formatDateTime, formatDuration } from '../base/dateUtils';
import { NoticeCard } from '../base/viewKit';
import type { ViewProps } from '../base/viewTypes';
import {
  TowerReloadBanner, writeKml, type MapMarker, type MapPath,
} from '../maps';
import { useLACContext } from './LACContext';
import { dataSpanOnWorker, distinctMsisdnsOnWorker, trackTowerMovementOnWorker } from './lacAnalysisOnWorker';
import { failureReason, NumberChooser, RunProgress, useDataDates, useDataNumbers, useWorkerRun, utcDate } from './lacViewKit';
import { dataFileName } from './movementMap';
import { MovementPanels } from './movementViewKit';
import {
  mappedStops, TRAVEL_COLOR, travelKmlContent, unmappedStopCount, type DataSpan, type TowerStop, type TravelResult,
} from './towerTravel';

const fmt = (d: Date) => formatDateTime(d);

function stopPopup(s: TowerStop) {
  return [`#${s.sequence} ${s.lacCellId}`, fmt(s.arrivalTime), s.address || '—', `Duration: ${formatDuration(s.durationMinutes * 60)}`];
}

export function TowerTravelView(_props: ViewProps) {
  const { uploadedLACFiles, allLACRecords, lacDateRange, getTowerInfo } = useLACContext();
  const [msisdn, setMsisdn] = useState('');
  const dates = useDataDates(lacDateRange);
  const [stops, setStops] = useState<TowerStop[]>([]);
  const [error, setError] = useState('');
  const [reason, setReason] = useState('');
  const { run, running, progress } = useWorkerRun<TravelResult>();
  const { numbers, progress: numbersProgress, failure: numbersFailure } = useDataNumbers(allLACRecords, distinctMsisdnsOnWorker);
  const spanRun = useWorkerRun<DataSpan | null>();
  const [span, setSpan] = useState<{ of: string; span: DataSpan | null } | null>(null);
  const runSpan = spanRun.run;
  useEffect(() => {
    setSpan(null);
    if (!msisdn) return;
    void runSpan((control) => dataSpanOnWorker(allLACRecords, msisdn, control)).then((r) => {
      if (r && 'value' in r) setSpan({ of: msisdn, span: r.value });
      else if (r) console.error('Reading the data span failed:', r.error);
    });
  }, [allLACRecords, msisdn, runSpan]);
  const shownSpan = span && span.of === msisdn ? span.span : null;
  const mapped = useMemo(() => mappedStops(stops), [stops]);
  const unmapped = useMemo(() => unmappedStopCount(stops), [stops]);
  const paths = useMemo<MapPath[]>(
    () => (mapped.length >= 2 ? [{ points: mapped.map((s) => ({ lat: s.lat!, lng: s.lng! })), color: TRAVEL_COLOR, weight: 4, opacity: 0.8 }] : []),
    [mapped],
  );
  const markers = useMemo<MapMarker[]>(
    () => mapped.map((s) => ({ id: String(s.sequence), lat: s.lat!, lng: s.lng!, radius: 6, color: TRAVEL_COLOR, popup: stopPopup(s) })),
    [mapped],
  );

  if (uploadedLACFiles.length === 0) {
    return (
      <div className="lacv-view" data-testid="tower-travel-view">
        <NoticeCard className="lacv-empty card" text="LAC/Cell ডেটা ফাইল আপলোড করুন।" hint="Tower Travel Pattern দেখতে LAC ডেটা আপলোড করুন।" />
      </div>
    );
  }

  const track = async () => {
    setStops([]);
    setError('');
    setReason('');
    if (!msisdn) {
      setError('MSISDN is required.');
      return;
    }
    const r = await run((control) => trackTowerMovementOnWorker(allLACRecords, { msisdn, startDate: dates.from, endDate: dates.to }, getTowerInfo, fmt, control));
    if (!r) return;
    if ('error' in r) {
      console.error('Tower travel tracking failed:', r.error);
      setError('An error occurred during movement tracking.');
      setReason(failureReason(r.error));
    } else if ('error' in r.value) setError(r.value.error);
    else setStops(r.value.stops);
  };

  const fileName = dataFileName('LAC_Tower_Travel_', msisdn || 'path', `_${utcDate()}`);
  const kml = travelKmlContent(stops, msisdn);
  const kmlName = dataFileName('LAC_Tower_Travel_', kml.name, `_${utcDate()}`);
  const map = { paths, markers, fitPoints: markers, tilesCrossOrigin: true };

  return (
    <div className="lacv-view" data-testid="tower-travel-view">
      <header>
        <h2> Tower Travel Pattern Tracker</h2>
        <p className="mv-muted">LAC ডেটা থেকে টাওয়ার ভিত্তিক চলাচলের পথ ম্যাপে দেখুন। CDR Movement Map এর মতো Tower Database ব্যবহার করে। কোন API কী লাগে না।</p>
      </header>
      <TowerReloadBanner />
      <section className="card">
        <div className="lacv-fields">
          <label>
            Select MSISDN:
            <NumberChooser numbers={numbers} value={msisdn} disabled={running} onChange={setMsisdn} prompt="-- Select MSISDN --" testId="travel-msisdn"
              loadingProgress={numbersProgress} />
          </label>
          <label>
            Start Date:
            <input type="date" value={dates.from} onChange={(e) => dates.setFrom(e.target.value)} data-testid="travel-from" />
          </label>
          <label>
            End Date:
            <input type="date" value={dates.to} onChange={(e) => dates.setTo(e.target.value)} data-testid="travel-to" />
          </label>
          <button type="button" className="btn btn-primary" disabled={running || !msisdn} onClick={() => void track()}>
            Track Movement
          </button>
        </div>
        {msisdn && shownSpan && (
          <p className="mv-muted" data-testid="travel-span">
            {`এই MSISDN এর ডেটা: ${fmt(shownSpan.first)} থেকে ${fmt(shownSpan.last)} (${shownSpan.count} রেকর্ড)। উপরের তারিখ এই সীমার মধ্যে থাকলে ফলাফল দেখাবে।`}
          </p>
        )}
        {numbersFailure && <p className="lacv-error" role="alert">{numbersFailure}</p>}
        {error && <p className="lacv-error" role="alert">{error}</p>}
        {reason && <p className="lacv-error small">{reason}</p>}
        {running && <RunProgress text="Analyzing..." progress={progress} testId="travel-progress" />}
        {unmapped > 0 && mapped.length > 0 && (
          <p className="lacv-warning">{`${unmapped} টি স্টপের জন্য Tower DB-তে কোঅর্ডিনেট নেই। শুধুমাত্র ম্যাপ করা যায় এমন পয়েন্টগুলো দেখানো হচ্ছে।`}</p>
        )}
      </section>
      <MovementPanels
        heading={`Travel Path (${stops.length} stops)`}
        note={mapped.length < stops.length && ` (${mapped.length} ম্যাপে দেখানো হচ্ছে)`}
        emptyText={running ? 'Analyzing...' : 'No travel path to display. Run an analysis.'}
        list={{
          items: stops,
          rowHeight: 86,
          ordered: true,
          testId: 'travel-stops',
          render: (s) => (
            <>
              <span className="mv-seq">{s.sequence}</span>
              <span className="mv-row-body">
                <strong>{fmt(s.arrivalTime)}</strong>
                <span>{s.lacCellId}</span>
                <span className="mv-muted">{s.address || 'Address not available'}</span>
                <span>{`Duration: ${formatDuration(s.durationMinutes * 60)} (${s.recordCount} records)`}</span>
              </span>
            </>
          ),
        }}
        map={{
          map, label: 'Tower travel map', title: 'LAC Tower Travel Pattern', canExport: mapped.length > 0, pngPdfName: fileName, kmlName,
          kml: () => writeKml(kml.name, kml.paths),
        }}
      />
    </div>
  );
}
