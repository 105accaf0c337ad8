// "Multi-SIM IMEI Linkage": IMEIs used with several MSISDNs; it recomputes
// by itself whenever its inputs change.
import { useMemo, useState } from 'react';
import { downloadCSV, exportPDF } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { findMultiSimImeis, multiSimSummary, type ImeiMsisdn, type MultiSimEntry } from './deviceLinkage';
import { useLACContext } from './LACContext';
import {
  fileSafe, fmtTime, LacDialog, LacNotice, LacStats, LacTable, sortByValue, toggleSort, useDataDates, useLacGate, usePage, useSlicedValue,
  utcDate, type Sort,
} from './lacViewKit';

type EntryKey = 'imei' | 'uniqueMsisdnCount' | 'totalRecordsForImei' | 'firstSeen' | 'lastSeen';
const entryValue = (k: EntryKey) => (e: MultiSimEntry) =>
  k === 'imei' ? e.imei : k === 'firstSeen' ? e.firstSeen?.getTime() : k === 'lastSeen' ? e.lastSeen?.getTime() : e[k];

function ImeiNumbers({ entry, onClose }: { entry: MultiSimEntry; onClose: () => void }) {
  type K = 'msisdn' | 'recordCountWithImei' | 'firstSeenWithImei' | 'lastSeenWithImei';
  const [sort, setSort] = useState<Sort<K>>({ key: 'recordCountWithImei', dir: 'desc' });
  const sorted = useMemo(() => sortByValue(entry.associatedMsisdns, (m: ImeiMsisdn) => {
    const v = m[sort.key];
    return v instanceof Date ? v.getTime() : v;
  }, sort.dir), [entry, sort]);
  const pg = usePage(5, sorted.length, sort);
  const onSort = (k: K) => setSort((s) => toggleSort(s, k, 'desc'));
  const exportNumbers = () => downloadCSV(
    `imei_${fileSafe(entry.imei)}_associated_msisdns_${utcDate()}.csv`,
    sorted.map((m) => [m.msisdn, m.recordCountWithImei, fmtTime(m.firstSeenWithImei), fmtTime(m.lastSeenWithImei)]),
    ['MSISDN', 'Record Count w/ IMEI', 'First Seen w/ IMEI', 'Last Seen w/ IMEI'],
  );
  return (
    <LacDialog title={`MSISDNs for IMEI: ${entry.imei}`} onClose={onClose}>
      <div><button type="button" className="btn btn-small btn-primary" onClick={exportNumbers}>Export MSISDNs</button></div>
      <LacTable rows={sorted} page={pg} rowKey={(m) => m.msisdn} sort={sort} onSort={onSort} columns={[
        { label: 'MSISDN', sortKey: 'msisdn', cell: (m) => m.msisdn },
        { label: '# Records', sortKey: 'recordCountWithImei', cell: (m) => m.recordCountWithImei },
        { label: 'First Seen', sortKey: 'firstSeenWithImei', cell: (m) => fmtTime(m.firstSeenWithImei) },
        { label: 'Last Seen', sortKey: 'lastSeenWithImei', cell: (m) => fmtTime(m.lastSeenWithImei) },
      ]} />
    </LacDialog>
  );
}

export function MultiSimImeiView(_props: ViewProps) {
  const gate = useLacGate();
  const { globallyFilteredLACRecords, lacDateRange, error } = useLACContext();
  const dates = useDataDates(lacDateRange);
  const [minMsisdns, setMinMsisdns] = useState(2);
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<Sort<EntryKey>>({ key: 'uniqueMsisdnCount', dir: 'desc' });
  const [open, setOpen] = useState<MultiSimEntry | null>(null);
  const result = useSlicedValue(
    (slicer) => findMultiSimImeis(globallyFilteredLACRecords, { dateFrom: dates.from, dateTo: dates.to, minMsisdns }, slicer),
    [globallyFilteredLACRecords, dates.from, dates.to, minMsisdns],
  );
  const entries = result.value ?? [];
  const summary = useMemo(() => multiSimSummary(entries), [entries]);
  const shown = useMemo(() => {
    const q = search.toLowerCase();
    const list = q ? entries.filter((e) => e.imei.toLowerCase().includes(q)) : entries;
    return sortByValue(list, entryValue(sort.key), sort.dir);
  }, [entries, search, sort]);
  const pg = usePage(10, shown.length, shown);
  if (gate) return gate;
  const onSort = (k: EntryKey) => setSort((s) => toggleSort(s, k, 'desc'));
  const rows = () => shown.map((e) => [e.imei, e.uniqueMsisdnCount, e.totalRecordsForImei, fmtTime(e.firstSeen), fmtTime(e.lastSeen)]);
  const headers = ['IMEI', 'Unique MSISDNs', 'Total Records', 'First Seen', 'Last Seen'];

  return (
    <div className="lacv-view" data-testid="lac-multisim-view">
      <h2>Multi-MSISDN IMEI Linkage</h2>
      <p className="muted">একই IMEI দিয়ে একাধিক MSISDN ব্যবহার শনাক্ত করুন।</p>
      {error && <p className="lacv-error">{error}</p>}
      <div className="card">
        <div className="lacv-fields">
          <label>তারিখ থেকে<input type="date" value={dates.from} onChange={(e) => dates.setFrom(e.target.value)} /></label>
          <label>তারিখ পর্যন্ত<input type="date" value={dates.to} onChange={(e) => dates.setTo(e.target.value)} /></label>
          <label>ন্যূনতম MSISDN (প্রতি IMEI)
            <select value={minMsisdns} onChange={(e) => setMinMsisdns(Number(e.target.value))} data-testid="multisim-min">
              {Array.from({ length: 9 }, (_, i) => i + 2).map((n) => <option key={n} value={n}>{n}+</option>)}
            </select>
          </label>
          <label>IMEI অনুসন্ধান<input value={search} placeholder="IMEI সার্চ..." onChange={(e) => setSearch(e.target.value)} data-testid="multisim-search" /></label>
          {shown.length > 0 && (
            <div className="lacv-actions">
              <button type="button" className="btn btn-small" onClick={() => downloadCSV(`multi_sim_imeis_summary_${utcDate()}.csv`, rows(), headers)}> CSV</button>
              <button type="button" className="btn btn-small" onClick={() => void exportPDF(`multi_sim_imeis_${utcDate()}.pdf`, rows(), headers, 'Multi-MSISDN IMEI Linkage Report')}> PDF</button>
            </div>
          )}
        </div>
      </div>
      <LacStats items={[['IMEI সংখ্যা', summary.imeiCount], ['লিংকড MSISDN', summary.linkedMsisdns], ['মোট রেকর্ড', summary.totalRecords],
        ['সর্বোচ্চ MSISDN/IMEI', summary.maxMsisdnsPerImei]]} />
      {result.running && !result.value ? (
        <LoadingSpinner message="Analyzing IMEI-MSISDN links..." />
      ) : entries.length === 0 ? (
        <LacNotice text="বর্তমান ডেটায় একাধিক MSISDN-এর সাথে যুক্ত কোন IMEI পাওয়া যায়নি।"
          hint="ডেটায় IMEI ও MSISDN কলাম থাকতে হবে। তারিখ ফিল্টার বা ন্যূনতম MSISDN মান পরিবর্তন করে দেখুন।" />
      ) : (
        <section className="card">
          <LacTable testId="multisim-table" rows={shown} page={pg} total={shown.length} unit="IMEIs" rowKey={(e) => e.imei} sort={sort} onSort={onSort} columns={[
            { label: 'IMEI', sortKey: 'imei', cell: (e) => e.imei, cellClass: 'lacv-imei' },
            { label: '# Unique MSISDNs', sortKey: 'uniqueMsisdnCount', cell: (e) => e.uniqueMsisdnCount },
            { label: '# Total Records', sortKey: 'totalRecordsForImei', cell: (e) => e.totalRecordsForImei },
            { label: 'First Seen', sortKey: 'firstSeen', cell: (e) => fmtTime(e.firstSeen) },
            { label: 'Last Seen', sortKey: 'lastSeen', cell: (e) => fmtTime(e.lastSeen) },
            { label: 'View MSISDNs', cell: (e) => <button type="button" className="btn btn-small" onClick={() => setOpen(e)}>View MSISDNs</button> },
          ]} />
        </section>
      )}
      {open && <ImeiNumbers entry={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
