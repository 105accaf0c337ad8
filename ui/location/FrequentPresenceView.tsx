// "Frequent Presence": numbers seen often at one LAC/cell; it reads every
// LAC record (all files, unfiltered) when its button is pressed.
import { useMemo, useState } from 'react';
import { downloadCSV, exportPDF } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { checkFrequentPresence, type FrequentVisitor } from './coLocation';
import { findFrequentVisitorsOnWorker } from './lacAnalysisOnWorker';
import { useLACContext } from './LACContext';
import {
  chosenPlace, emptyPlace, fmtTime, guardedExport, LacSection, LacTable, PlaceChooser, sortByValue, toggleSort, useDataDates, usePreparedColumns, useLacGate,
  usePage, usePlaceLists, useWorkerSearch, utcDate, fileSafe, RunProgress, SearchMessage, type LacColumn, type PlaceValue, type Sort,
} from './lacViewKit';

type VisitorKey = 'msisdn' | 'presenceCount' | 'firstSeenInTower' | 'lastSeenInTower' | 'uniqueDatesOfPresence' | 'associatedIMEIs';
const visitorValue = (k: VisitorKey) => (v: FrequentVisitor) =>
  k === 'msisdn' ? v.msisdn : k === 'presenceCount' ? v.presenceCount : k === 'firstSeenInTower' ? v.firstSeenInTower.getTime()
    : k === 'lastSeenInTower' ? v.lastSeenInTower.getTime() : k === 'uniqueDatesOfPresence' ? v.uniqueDatesOfPresence.length : v.associatedIMEIs.size;

const VISITOR_COLUMNS: LacColumn<FrequentVisitor, VisitorKey>[] = [
  { label: 'MSISDN', sortKey: 'msisdn', cell: (v) => v.msisdn },
  { label: 'Presence Count', sortKey: 'presenceCount', cell: (v) => v.presenceCount },
  { label: 'First Seen', sortKey: 'firstSeenInTower', cell: (v) => fmtTime(v.firstSeenInTower) },
  { label: 'Last Seen', sortKey: 'lastSeenInTower', cell: (v) => fmtTime(v.lastSeenInTower) },
  {
    label: '# Unique Days', sortKey: 'uniqueDatesOfPresence',
    cell: ({ uniqueDatesOfPresence: days }) => `${days.length} (${days.slice(0, 2).join(', ')}${days.length > 2 ? ', ...' : ''})`,
  },
  {
    label: '# Associated IMEIs', sortKey: 'associatedIMEIs',
    cell: (v) => {
      const imeis = [...v.associatedIMEIs];
      return `${imeis.length}${imeis.length > 0 ? ` (${imeis[0]}${imeis.length > 1 ? ', ...' : ''})` : ''}`;
    },
  },
];

export function FrequentPresenceView(_props: ViewProps) {
  const gate = useLacGate();
  const { allLACRecords, lacDateRange, isLoading } = useLACContext();
  const dates = useDataDates(lacDateRange);
  usePreparedColumns(allLACRecords);
  const [place, setPlace] = useState<PlaceValue>(emptyPlace);
  const [minText, setMinText] = useState('3');
  const [used, setUsed] = useState({ lac: '', cell: '' });
  const [sort, setSort] = useState<Sort<VisitorKey>>({ key: 'presenceCount', dir: 'desc' });
  const { result: visitors, message, reason, running, progress, search: runSearch } = useWorkerSearch<FrequentVisitor[]>({
    log: 'Frequent presence search failed:', failed: 'An error occurred during the search. Please check your inputs.', none: 'No numbers found matching the criteria.',
  }, (v) => v.length === 0);
  const { lacs, cellsOf } = usePlaceLists();
  const sorted = useMemo(() => (visitors ? sortByValue(visitors, visitorValue(sort.key), sort.dir) : []), [visitors, sort]);
  const pg = usePage(10, sorted.length, sorted);

  const search = () => {
    const { lac, cell } = chosenPlace(place);
    const options = { lac, cellId: cell, dateFrom: dates.from, dateTo: dates.to, minCount: Number(minText) };
    // Custom entries name the file as typed.
    return runSearch(checkFrequentPresence(options), (control) => findFrequentVisitorsOnWorker(allLACRecords, options, control),
      () => setUsed(place.mode === 'custom' ? { lac: place.customLac, cell: place.customCell } : { lac, cell }));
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
      <SearchMessage message={message} reason={reason} />
      {running && !visitors && <RunProgress text="Analyzing records..." progress={progress} testId="freq-progress" />}
      {sorted.length > 0 && (
        <LacSection title={`Frequent Visitors (${sorted.length} numbers)`}>
          <LacTable testId="freq-table" rows={sorted} page={pg} rowKey={(v) => v.msisdn} sort={sort} onSort={onSort} columns={VISITOR_COLUMNS} />
        </LacSection>
      )}
    </div>
  );
}
