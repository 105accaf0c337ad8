// "Same Time Same Tower": numbers seen at one tower within a time window;
// it reads every LAC record (all files, unfiltered) when its button is
// pressed, on the analysis worker. A busy dump gives hundreds of thousands
// of events: they stay a table, ordered on the worker, and only the rows of
// the page shown become event objects.
import { useEffect, useMemo, useState } from 'react';
import { formatDateTime } from '../base/dateUtils';
import { downloadCSV, exportPDF } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { MIN_CLUSTER_MESSAGE, type CoLocationEvent } from './coLocation';
import { findCoLocationOnWorker, sortOrderOnWorker, type CoLocationEvents, type CoLocationSortKey } from './lacAnalysisOnWorker';
import { useLACContext } from './LACContext';
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';
import {
  fmtTime, guardedExport, LacDialog, LacGrid, LacSection, LacTable, Pager, RunProgress, SearchMessage, sortByValue, toggleSort, useDataDates, usePreparedColumns,
  useLacGate, usePage, useWorkerRun, useWorkerSearch, utcDate, type Sort,
} from './lacViewKit';

type EventKey = CoLocationSortKey;
const FIRST_SORT: Sort<EventKey> = { key: 'approximateTime', dir: 'desc' };

const numbersPreview = (list: readonly string[]) => `${list.length} (${list.slice(0, 3).join(', ')}${list.length > 3 ? ', ...' : ''})`;

function EventRecords({ event, onClose }: { event: CoLocationEvent; onClose: () => void }) {
  type K = 'MSISDN' | 'DATE_TIME' | 'USAGE_TYPE' | 'IMEI';
  const [sort, setSort] = useState<Sort<K>>({ key: 'DATE_TIME', dir: 'desc' });
  // A window of a busy cell holds thousands of records: each sort value is read once.
  const sorted = useMemo(() => {
    const keyed = event.records.map((r: LacRecord) => ({ r, v: sort.key === 'DATE_TIME' ? recordTime(r.DATE_TIME) || 0 : r[sort.key] }));
    return sortByValue(keyed, (x) => x.v, sort.dir).map((x) => x.r);
  }, [event, sort]);
  const pg = usePage(15, sorted.length, sort);
  const onSort = (k: K) => setSort((s) => toggleSort(s, k, 'desc'));
  const na = (v: unknown) => (v === undefined || v === '' ? 'N/A' : String(v));
  return (
    <LacDialog title={`Records for Event at ${event.towerId}`} onClose={onClose}>
      <LacTable rows={sorted} page={pg} rowKey={(r) => r.id} sort={sort} onSort={onSort} columns={[
        { label: 'MSISDN', sortKey: 'MSISDN', cell: (r) => na(r.MSISDN) },
        { label: 'Timestamp', sortKey: 'DATE_TIME', cell: (r) => (r.DATE_TIME ? formatDateTime(r.DATE_TIME) : 'N/A') },
        { label: 'Usage Type', sortKey: 'USAGE_TYPE', cell: (r) => na(r.USAGE_TYPE) },
        { label: 'IMEI', sortKey: 'IMEI', cell: (r) => na(r.IMEI) },
      ]} />
    </LacDialog>
  );
}

export function SameTimeSameTowerView(_props: ViewProps) {
  const gate = useLacGate();
  const { allLACRecords, lacDateRange, isLoading, getTowerInfo } = useLACContext();
  const dates = useDataDates(lacDateRange);
  usePreparedColumns(allLACRecords);
  const [windowText, setWindowText] = useState('300');
  const [clusterText, setClusterText] = useState('2');
  const [sort, setSort] = useState<Sort<EventKey>>(FIRST_SORT);
  const [open, setOpen] = useState<CoLocationEvent | null>(null);
  const { result: events, message, reason, running, progress, search: runSearch } = useWorkerSearch<CoLocationEvents>({
    log: 'Co-location analysis failed:', failed: 'An error occurred during co-location analysis.', none: 'No co-location events found matching the criteria.',
  }, (t) => t.count === 0);

  // The events in the table's order: the worker's first order, or one it makes for another column.
  const [ordered, setOrdered] = useState<{ of: CoLocationEvents; sort: Sort<EventKey>; order: Uint32Array } | null>(null);
  const ordering = useWorkerRun<Uint32Array>();
  const runOrder = ordering.run;
  useEffect(() => {
    if (!events) return;
    if (sort.key === FIRST_SORT.key && sort.dir === FIRST_SORT.dir) {
      setOrdered({ of: events, sort, order: events.table.byTimeDesc });
      return;
    }
    void runOrder((control) => sortOrderOnWorker(events.sortKeys(sort.key), sort.dir === 'desc', control)).then((r) => {
      if (r && 'value' in r) setOrdered({ of: events, sort, order: r.value });
      else if (r) console.error('Ordering the events failed:', r.error);
    });
  }, [events, sort, runOrder]);
  const order = ordered && ordered.of === events ? ordered.order : null;
  const count = events && order ? events.count : 0;
  const pg = usePage(15, count, order);
  const pageRows = useMemo(
    () => (events && order ? Array.from(order.subarray(pg.from, Math.min(pg.to, order.length)), (e) => events.event(e)) : []),
    [events, order, pg.from, pg.to],
  );

  const search = () => {
    const minCluster = Number(clusterText);
    const windowSeconds = Math.max(1, Number(windowText) || 300);
    return runSearch(minCluster >= 2 ? null : MIN_CLUSTER_MESSAGE,
      (control) => findCoLocationOnWorker(allLACRecords, { dateFrom: dates.from, dateTo: dates.to, windowSeconds, minCluster },
        (lac, cell) => getTowerInfo(lac, cell)?.address, control));
  };

  if (gate) return gate;
  const exportRows = () => {
    if (!events || !order) return [];
    return Array.from(order, (i) => {
      const e = events.event(i);
      return [e.towerId, e.address, fmtTime(e.approximateTime), e.involvedMsisdns.length, e.involvedMsisdns.join('; '), e.recordCount];
    });
  };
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
          <button type="button" className="btn btn-small" onClick={() => guardedExport(count, 'এক্সপোর্টের জন্য কোন ইভেন্ট নেই।', () =>
            downloadCSV(`colocation_events_${utcDate()}.csv`, exportRows(), ['Tower ID', 'Address', 'Approximate Time', 'Number of MSISDNs', 'Involved MSISDNs', 'Record Count']))}>CSV</button>
          <button type="button" className="btn btn-small" onClick={() => guardedExport(count, 'এক্সপোর্টের জন্য কোন ইভেন্ট নেই।', () =>
            exportPDF(`colocation_events_${utcDate()}.pdf`, exportRows(), ['টাওয়ার ID', 'ঠিকানা', 'সময়', 'MSISDN সংখ্যা', 'নম্বরগুলো', 'রেকর্ড'], 'Co-Location Events Report'))}>PDF</button>
        </div>
      </div>
      <SearchMessage message={message} reason={reason} />
      {running && !events && <RunProgress text="Analyzing all records..." progress={progress} testId="coloc-progress" />}
      {count > 0 && (
        <LacSection title={`Found Co-Location Events (${count})`}>
          <LacGrid testId="coloc-table" rows={pageRows} sort={sort} onSort={onSort} rowKey={(e, i) => `${e.towerId}-${pg.from + i}`}
            rowProps={(e) => ({ className: 'lacv-clickable', onClick: () => setOpen(e) })} columns={[
              { label: 'Tower ID', sortKey: 'towerId', cell: (e) => e.towerId },
              { label: 'Time of Event', sortKey: 'approximateTime', cell: (e) => fmtTime(e.approximateTime) },
              { label: '# Involved MSISDNs', sortKey: 'involvedMsisdns', cell: (e) => numbersPreview(e.involvedMsisdns), title: (e) => e.involvedMsisdns.join(', ') },
              { label: '# Records in Event', sortKey: 'recordCount', cell: (e) => e.recordCount },
              { label: 'Details', cell: (e) => <button type="button" className="btn btn-small" onClick={(ev) => { ev.stopPropagation(); setOpen(e); }}>Details</button> },
            ]} />
          <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} />
        </LacSection>
      )}
      {open && <EventRecords event={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
