// "Same Time Same Tower" and "Frequent Presence": both read every LAC record
// (all files, unfiltered) and run when their button is pressed.
import { useCallback, useMemo, useState } from 'react';
import { formatDateTime, parseDate } from '../base/dateUtils';
import { downloadCSV, exportPDF } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import {
  checkFrequentPresence, findCoLocationEvents, findFrequentVisitors, MIN_CLUSTER_MESSAGE, type CoLocationEvent, type FrequentVisitor,
} from './coLocation';
import { useLACContext } from './LACContext';
import type { LacRecord } from './lacRecord';
import {
  chosenPlace, emptyPlace, fmtTime, guardedExport, LacDialog, Pager, PlaceChooser, sortByValue, SortTh, toggleSort, useDataDates,
  useLacGate, usePage, useSlicedRun, utcDate, fileSafe, type PlaceValue, type Sort,
} from './lacViewKit';

type EventKey = 'towerId' | 'approximateTime' | 'involvedMsisdns' | 'recordCount';
const eventValue = (k: EventKey) => (e: CoLocationEvent) =>
  k === 'towerId' ? e.towerId : k === 'approximateTime' ? e.approximateTime.getTime() : k === 'involvedMsisdns' ? e.msisdnCount : e.recordCount;

const numbersPreview = (list: readonly string[]) => `${list.length} (${list.slice(0, 3).join(', ')}${list.length > 3 ? ', ...' : ''})`;

function EventRecords({ event, onClose }: { event: CoLocationEvent; onClose: () => void }) {
  type K = 'MSISDN' | 'DATE_TIME' | 'USAGE_TYPE' | 'IMEI';
  const [sort, setSort] = useState<Sort<K>>({ key: 'DATE_TIME', dir: 'desc' });
  const sorted = useMemo(
    () => sortByValue(event.records, (r: LacRecord) => (sort.key === 'DATE_TIME' ? parseDate(r.DATE_TIME)?.getTime() ?? 0 : r[sort.key]), sort.dir),
    [event, sort],
  );
  const pg = usePage(15, sorted.length, sort);
  const onSort = (k: K) => setSort((s) => toggleSort(s, k, 'desc'));
  const na = (v: unknown) => (v === undefined || v === '' ? 'N/A' : String(v));
  return (
    <LacDialog title={`Records for Event at ${event.towerId}`} onClose={onClose}>
      <div className="lacv-table-wrap">
        <table className="lacv-table">
          <thead>
            <tr>
              <SortTh label="MSISDN" k="MSISDN" sort={sort} onSort={onSort} />
              <SortTh label="Timestamp" k="DATE_TIME" sort={sort} onSort={onSort} />
              <SortTh label="Usage Type" k="USAGE_TYPE" sort={sort} onSort={onSort} />
              <SortTh label="IMEI" k="IMEI" sort={sort} onSort={onSort} />
            </tr>
          </thead>
          <tbody>
            {sorted.slice(pg.from, pg.to).map((r) => (
              <tr key={r.id}><td>{na(r.MSISDN)}</td><td>{r.DATE_TIME ? formatDateTime(r.DATE_TIME) : 'N/A'}</td><td>{na(r.USAGE_TYPE)}</td><td>{na(r.IMEI)}</td></tr>
            ))}
          </tbody>
        </table>
      </div>
      <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} />
    </LacDialog>
  );
}

export function SameTimeSameTowerView(_props: ViewProps) {
  const gate = useLacGate();
  const { allLACRecords, lacDateRange, isLoading } = useLACContext();
  const dates = useDataDates(lacDateRange);
  const [windowText, setWindowText] = useState('300');
  const [clusterText, setClusterText] = useState('2');
  const [events, setEvents] = useState<CoLocationEvent[] | null>(null);
  const [message, setMessage] = useState('');
  const [sort, setSort] = useState<Sort<EventKey>>({ key: 'approximateTime', dir: 'desc' });
  const [open, setOpen] = useState<CoLocationEvent | null>(null);
  const { run, running } = useSlicedRun<CoLocationEvent[]>();

  const sorted = useMemo(() => (events ? sortByValue(events, eventValue(sort.key), sort.dir) : []), [events, sort]);
  const pg = usePage(15, sorted.length, sorted);

  const search = useCallback(async () => {
    setEvents(null);
    setMessage('');
    const minCluster = Number(clusterText);
    if (!(minCluster >= 2)) {
      setMessage(MIN_CLUSTER_MESSAGE);
      return;
    }
    const windowSeconds = Math.max(1, Number(windowText) || 300);
    const r = await run((slicer) => findCoLocationEvents(allLACRecords, { dateFrom: dates.from, dateTo: dates.to, windowSeconds, minCluster }, slicer));
    if (!r) return;
    if ('error' in r) {
      console.error('Co-location analysis failed:', r.error);
      setMessage('An error occurred during co-location analysis.');
      return;
    }
    setEvents(r.value);
    if (r.value.length === 0) setMessage('No co-location events found matching the criteria.');
  }, [allLACRecords, clusterText, dates.from, dates.to, run, windowText]);

  if (gate) return gate;
  const exportRows = () => sorted.map((e) => [e.towerId, e.address, fmtTime(e.approximateTime), e.involvedMsisdns.length, e.involvedMsisdns.join('; '), e.recordCount]);
  const onSort = (k: EventKey) => setSort((s) => toggleSort(s, k, 'desc'));

  return (
    <div className="lacv-view" data-testid="lac-colocation-view">
      <h2>Co-Location Event Finder</h2>
      <p className="muted">একই টাওয়ারে একই সময়ে একাধিক MSISDN উপস্থিতির ইভেন্ট খুঁজুন। তারিখ সীমা, সময় উইন্ডো ও ন্যূনতম ক্লাস্টার সাইজ সেট করুন।</p>
      <div className="card">
        <div className="lacv-fields">
          <label>তারিখ থেকে<input type="date" value={dates.from} onChange={(e) => dates.setFrom(e.target.value)} data-testid="coloc-from" /></label>
          <label>তারিখ পর্যন্ত<input type="date" value={dates.to} onChange={(e) => dates.setTo(e.target.value)} data-testid="coloc-to" /></label>
          <label>সময় উইন্ডো (সেকেন্ড)<input type="number" min={1} value={windowText} onChange={(e) => setWindowText(e.target.value)} data-testid="coloc-window" /></label>
          <label>ন্যূনতম MSISDN ক্লাস্টারে<input type="number" min={2} value={clusterText} onChange={(e) => setClusterText(e.target.value)} data-testid="coloc-cluster" /></label>
        </div>
        <div className="lacv-actions">
          <button type="button" className="btn btn-primary" disabled={running || isLoading} onClick={() => void search()}>Find Co-Location Events</button>
          <button type="button" className="btn btn-small" onClick={() => guardedExport(sorted.length, 'এক্সপোর্টের জন্য কোন ইভেন্ট নেই।', () =>
            downloadCSV(`colocation_events_${utcDate()}.csv`, exportRows(), ['Tower ID', 'Address', 'Approximate Time', 'Number of MSISDNs', 'Involved MSISDNs', 'Record Count']))}>CSV</button>
          <button type="button" className="btn btn-small" onClick={() => guardedExport(sorted.length, 'এক্সপোর্টের জন্য কোন ইভেন্ট নেই।', () =>
            exportPDF(`colocation_events_${utcDate()}.pdf`, exportRows(), ['টাওয়ার ID', 'ঠিকানা', 'সময়', 'MSISDN সংখ্যা', 'নম্বরগুলো', 'রেকর্ড'], 'Co-Location Events Report'))}>PDF</button>
        </div>
      </div>
      {message && <p className="lacv-warning" role="status">{message}</p>}
      {running && !events && <LoadingSpinner message="Analyzing all records..." />}
      {sorted.length > 0 && (
        <section className="card">
          <h3>Found Co-Location Events ({sorted.length})</h3>
          <div className="lacv-table-wrap">
            <table className="lacv-table" data-testid="coloc-table">
              <thead>
                <tr>
                  <SortTh label="Tower ID" k="towerId" sort={sort} onSort={onSort} />
                  <SortTh label="Time of Event" k="approximateTime" sort={sort} onSort={onSort} />
                  <SortTh label="# Involved MSISDNs" k="involvedMsisdns" sort={sort} onSort={onSort} />
                  <SortTh label="# Records in Event" k="recordCount" sort={sort} onSort={onSort} />
                  <th>Details</th>
                </tr>
              </thead>
              <tbody>
                {sorted.slice(pg.from, pg.to).map((e, i) => (
                  <tr key={`${e.towerId}-${pg.from + i}`} className="lacv-clickable" onClick={() => setOpen(e)}>
                    <td>{e.towerId}</td>
                    <td>{fmtTime(e.approximateTime)}</td>
                    <td title={e.involvedMsisdns.join(', ')}>{numbersPreview(e.involvedMsisdns)}</td>
                    <td>{e.recordCount}</td>
                    <td><button type="button" className="btn btn-small" onClick={(ev) => { ev.stopPropagation(); setOpen(e); }}>Details</button></td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} />
        </section>
      )}
      {open && <EventRecords event={open} onClose={() => setOpen(null)} />}
    </div>
  );
}

type VisitorKey = 'msisdn' | 'presenceCount' | 'firstSeenInTower' | 'lastSeenInTower' | 'uniqueDatesOfPresence' | 'associatedIMEIs';
const visitorValue = (k: VisitorKey) => (v: FrequentVisitor) =>
  k === 'msisdn' ? v.msisdn : k === 'presenceCount' ? v.presenceCount : k === 'firstSeenInTower' ? v.firstSeenInTower.getTime()
    : k === 'lastSeenInTower' ? v.lastSeenInTower.getTime() : k === 'uniqueDatesOfPresence' ? v.uniqueDatesOfPresence.length : v.associatedIMEIs.size;

export function FrequentPresenceView(_props: ViewProps) {
  const gate = useLacGate();
  const { allLACRecords, lacDateRange, isLoading, getUniqueLACValues } = useLACContext();
  const dates = useDataDates(lacDateRange);
  const [place, setPlace] = useState<PlaceValue>(emptyPlace);
  const [minText, setMinText] = useState('3');
  const [visitors, setVisitors] = useState<FrequentVisitor[] | null>(null);
  const [message, setMessage] = useState('');
  const [used, setUsed] = useState({ lac: '', cell: '' });
  const [sort, setSort] = useState<Sort<VisitorKey>>({ key: 'presenceCount', dir: 'desc' });
  const { run, running } = useSlicedRun<FrequentVisitor[]>();
  const lacs = useMemo(() => getUniqueLACValues('LAC'), [getUniqueLACValues]);
  const cellsOf = useCallback(
    (lac: string) => [...new Set(allLACRecords.filter((r) => r.LAC === lac && r.CELL_ID).map((r) => r.CELL_ID as string))].sort(),
    [allLACRecords],
  );
  const sorted = useMemo(() => (visitors ? sortByValue(visitors, visitorValue(sort.key), sort.dir) : []), [visitors, sort]);
  const pg = usePage(10, sorted.length, sorted);

  const search = async () => {
    setVisitors(null);
    setMessage('');
    const { lac, cell } = chosenPlace(place);
    const options = { lac, cellId: cell, dateFrom: dates.from, dateTo: dates.to, minCount: Number(minText) };
    const invalid = checkFrequentPresence(options);
    if (invalid) {
      setMessage(invalid);
      return;
    }
    // Custom entries name the file as typed.
    setUsed(place.mode === 'custom' ? { lac: place.customLac, cell: place.customCell } : { lac, cell });
    const r = await run((slicer) => findFrequentVisitors(allLACRecords, options, slicer));
    if (!r) return;
    if ('error' in r) {
      console.error('Frequent presence search failed:', r.error);
      setMessage('An error occurred during the search. Please check your inputs.');
      return;
    }
    setVisitors(r.value);
    if (r.value.length === 0) setMessage('No numbers found matching the criteria.');
  };

  if (gate) return gate;
  const csvRows = () => sorted.map((v) => [v.msisdn, v.presenceCount, fmtTime(v.firstSeenInTower), fmtTime(v.lastSeenInTower), v.uniqueDatesOfPresence.join('; '), v.associatedIMEIs.size, [...v.associatedIMEIs].join('; ')]);
  const onSort = (k: VisitorKey) => setSort((s) => toggleSort(s, k, 'asc'));
  const empty = 'এক্সপোর্টের জন্য কোন ফলাফল নেই।';

  return (
    <div className="lacv-view" data-testid="lac-frequent-view">
      <h2>Frequent Presence in LAC/Cell</h2>
      <p className="muted">নির্দিষ্ট LAC ও Cell ID-তে নির্বাচিত তারিখে ঘন ঘন উপস্থিত নম্বরগুলো শনাক্ত করুন।</p>
      <div className="card">
        <PlaceChooser value={place} onChange={setPlace} lacs={lacs} cellsOf={cellsOf} lacPrompt="-- Select LAC --" cellPrompt="-- Select Cell ID --"
          cellHint="Select a LAC first to populate Cell IDs." lacPlaceholder="Enter LAC" cellPlaceholder="Enter Cell ID" testId="freq-place" />
        <div className="lacv-fields" style={{ marginTop: '0.75rem' }}>
          <label>Start Date:<input type="date" value={dates.from} onChange={(e) => dates.setFrom(e.target.value)} data-testid="freq-from" /></label>
          <label>End Date:<input type="date" value={dates.to} onChange={(e) => dates.setTo(e.target.value)} data-testid="freq-to" /></label>
          <label>Min Presence Count:<input type="number" min={1} value={minText} onChange={(e) => setMinText(e.target.value)} data-testid="freq-min" /></label>
        </div>
        <div className="lacv-actions">
          <button type="button" className="btn btn-primary" disabled={running || isLoading} onClick={() => void search()}>Find Frequent Visitors</button>
          <button type="button" className="btn btn-small" onClick={() => guardedExport(sorted.length, empty, () =>
            downloadCSV(`frequent_presence_LAC_${fileSafe(used.lac)}_Cell_${fileSafe(used.cell)}.csv`, csvRows(),
              ['MSISDN', 'Presence Count', 'First Seen', 'Last Seen', 'Unique Dates', 'IMEI Count', 'IMEI List']))}>CSV</button>
          <button type="button" className="btn btn-small" onClick={() => guardedExport(sorted.length, empty, () =>
            exportPDF(`frequent_presence_${utcDate()}.pdf`, csvRows(), ['নম্বর', 'উপস্থিতি', 'প্রথম দেখা', 'শেষ দেখা', 'তারিখগুলো', 'IMEI সংখ্যা', 'IMEI তালিকা'], 'Frequent Presence Report'))}>PDF</button>
        </div>
      </div>
      {message && <p className="lacv-warning" role="status">{message}</p>}
      {running && !visitors && <LoadingSpinner message="Analyzing records..." />}
      {sorted.length > 0 && (
        <section className="card">
          <h3>Frequent Visitors ({sorted.length} numbers)</h3>
          <div className="lacv-table-wrap">
            <table className="lacv-table" data-testid="freq-table">
              <thead>
                <tr>
                  <SortTh label="MSISDN" k="msisdn" sort={sort} onSort={onSort} />
                  <SortTh label="Presence Count" k="presenceCount" sort={sort} onSort={onSort} />
                  <SortTh label="First Seen" k="firstSeenInTower" sort={sort} onSort={onSort} />
                  <SortTh label="Last Seen" k="lastSeenInTower" sort={sort} onSort={onSort} />
                  <SortTh label="# Unique Days" k="uniqueDatesOfPresence" sort={sort} onSort={onSort} />
                  <SortTh label="# Associated IMEIs" k="associatedIMEIs" sort={sort} onSort={onSort} />
                </tr>
              </thead>
              <tbody>
                {sorted.slice(pg.from, pg.to).map((v) => {
                  const days = v.uniqueDatesOfPresence;
                  const imeis = [...v.associatedIMEIs];
                  return (
                    <tr key={v.msisdn}>
                      <td>{v.msisdn}</td>
                      <td>{v.presenceCount}</td>
                      <td>{fmtTime(v.firstSeenInTower)}</td>
                      <td>{fmtTime(v.lastSeenInTower)}</td>
                      <td>{days.length} ({days.slice(0, 2).join(', ')}{days.length > 2 ? ', ...' : ''})</td>
                      <td>{imeis.length}{imeis.length > 0 ? ` (${imeis[0]}${imeis.length > 1 ? ', ...' : ''})` : ''}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
          <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} />
        </section>
      )}
    </div>
  );
}
