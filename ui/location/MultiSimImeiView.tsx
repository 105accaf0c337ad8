// "Multi-SIM IMEI Linkage": IMEIs used with several MSISDNs; it recomputes
// by itself whenever its inputs change.
import { useMemo, useState } from 'react';
import { downloadCSV, exportPDF } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { findMultiSimImeis, multiSimSummary, type ImeiMsisdn, type MultiSimEntry } from './deviceLinkage';
import { useLACContext } from './LACContext';
import {
  fileSafe, fmtTime, LacDialog, Pager, sortByValue, SortTh, toggleSort, useDataDates, useLacGate, usePage, useSlicedValue, utcDate, type Sort,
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
      <div className="lacv-table-wrap">
        <table className="lacv-table">
          <thead>
            <tr>
              <SortTh label="MSISDN" k="msisdn" sort={sort} onSort={onSort} />
              <SortTh label="# Records" k="recordCountWithImei" sort={sort} onSort={onSort} />
              <SortTh label="First Seen" k="firstSeenWithImei" sort={sort} onSort={onSort} />
              <SortTh label="Last Seen" k="lastSeenWithImei" sort={sort} onSort={onSort} />
            </tr>
          </thead>
          <tbody>
            {sorted.slice(pg.from, pg.to).map((m) => (
              <tr key={m.msisdn}><td>{m.msisdn}</td><td>{m.recordCountWithImei}</td><td>{fmtTime(m.firstSeenWithImei)}</td><td>{fmtTime(m.lastSeenWithImei)}</td></tr>
            ))}
          </tbody>
        </table>
      </div>
      <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} />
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
      <div className="lacv-cards">
        {[['IMEI সংখ্যা', summary.imeiCount], ['লিংকড MSISDN', summary.linkedMsisdns], ['মোট রেকর্ড', summary.totalRecords], ['সর্বোচ্চ MSISDN/IMEI', summary.maxMsisdnsPerImei]].map(([label, value]) => (
          <div key={label} className="card lacv-stat"><div className="lacv-stat-label">{label}</div><div className="lacv-stat-value">{value}</div></div>
        ))}
      </div>
      {result.running && !result.value ? (
        <LoadingSpinner message="Analyzing IMEI-MSISDN links..." />
      ) : entries.length === 0 ? (
        <div className="card lacv-empty">
          <p>বর্তমান ডেটায় একাধিক MSISDN-এর সাথে যুক্ত কোন IMEI পাওয়া যায়নি।</p>
          <p className="small muted">ডেটায় IMEI ও MSISDN কলাম থাকতে হবে। তারিখ ফিল্টার বা ন্যূনতম MSISDN মান পরিবর্তন করে দেখুন।</p>
        </div>
      ) : (
        <section className="card">
          <div className="lacv-table-wrap">
            <table className="lacv-table" data-testid="multisim-table">
              <thead>
                <tr>
                  <SortTh label="IMEI" k="imei" sort={sort} onSort={onSort} />
                  <SortTh label="# Unique MSISDNs" k="uniqueMsisdnCount" sort={sort} onSort={onSort} />
                  <SortTh label="# Total Records" k="totalRecordsForImei" sort={sort} onSort={onSort} />
                  <SortTh label="First Seen" k="firstSeen" sort={sort} onSort={onSort} />
                  <SortTh label="Last Seen" k="lastSeen" sort={sort} onSort={onSort} />
                  <th>View MSISDNs</th>
                </tr>
              </thead>
              <tbody>
                {shown.slice(pg.from, pg.to).map((e) => (
                  <tr key={e.imei}>
                    <td className="lacv-imei">{e.imei}</td><td>{e.uniqueMsisdnCount}</td><td>{e.totalRecordsForImei}</td>
                    <td>{fmtTime(e.firstSeen)}</td><td>{fmtTime(e.lastSeen)}</td>
                    <td><button type="button" className="btn btn-small" onClick={() => setOpen(e)}>View MSISDNs</button></td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <Pager page={pg.page} pages={pg.pages} onPage={pg.setPage} total={shown.length} unit="IMEIs" />
        </section>
      )}
      {open && <ImeiNumbers entry={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
