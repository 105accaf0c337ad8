// "IMEI Change Detector": MSISDNs that moved to another IMEI; it recomputes
// by itself whenever its records change.
import { useMemo, useState } from 'react';
import { downloadCSV, exportPDF } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { detectImeiChanges, type ImeiChange } from './deviceLinkage';
import { useLACContext } from './LACContext';
import {
  fmtTime, LacNotice, LacSection, LacTable, sortByValue, toggleSort, useLacGate, usePage, useSlicedValue, utcDate, type Sort,
} from './lacViewKit';

type ChangeKey = 'msisdn' | 'previousImei' | 'newImei' | 'changeTimestamp' | 'firstSeenWithOldImei' | 'lastSeenWithOldImei' | 'lacCellIdAtChange' | 'sourceFileName';
const CHANGE_COLUMNS: Array<[ChangeKey, string]> = [
  ['msisdn', 'MSISDN'], ['previousImei', 'Previous IMEI'], ['newImei', 'New IMEI'], ['changeTimestamp', 'Change Timestamp'],
  ['firstSeenWithOldImei', 'First Seen (Old IMEI)'], ['lastSeenWithOldImei', 'Last Seen (Old IMEI)'], ['lacCellIdAtChange', 'LAC-Cell at Change'],
  ['sourceFileName', 'Source File'],
];
const changeCell = (c: ImeiChange, k: ChangeKey) => {
  const v = c[k];
  return v instanceof Date ? fmtTime(v) : v;
};

export function ImeiChangeView(_props: ViewProps) {
  const gate = useLacGate();
  const { allLACRecords } = useLACContext();
  const [sort, setSort] = useState<Sort<ChangeKey>>({ key: 'changeTimestamp', dir: 'desc' });
  const result = useSlicedValue((slicer) => detectImeiChanges(allLACRecords, slicer), [allLACRecords]);
  const changes = result.value ?? [];
  const sorted = useMemo(() => sortByValue(changes, (c) => {
    const v = c[sort.key];
    return v instanceof Date ? v.getTime() : v;
  }, sort.dir), [changes, sort]);
  const pg = usePage(10, sorted.length, sorted);
  if (gate) return gate;
  const onSort = (k: ChangeKey) => setSort((s) => toggleSort(s, k, 'desc'));
  const rows = () => sorted.map((c) => CHANGE_COLUMNS.map(([k]) => changeCell(c, k)));

  return (
    <div className="lacv-view" data-testid="lac-imei-change-view">
      <h2>IMEI Change Detector</h2>
      <p className="muted">সময়ের সাথে বিভিন্ন IMEI-তে যুক্ত MSISDN শনাক্ত করুন। LAC ডেটায় MSISDN ও IMEI কলাম থাকতে হবে।</p>
      {result.running && !result.value ? (
        <LoadingSpinner message="Analyzing IMEI changes..." />
      ) : sorted.length === 0 ? (
        <LacNotice text="No IMEI changes detected in the current dataset." hint="This means no MSISDN was found associated with different valid IMEIs over time." />
      ) : (
        <LacSection title={`IMEI Changes (${sorted.length})`} actions={(
            <div className="lacv-actions" style={{ marginTop: 0 }}>
              <button type="button" className="btn btn-small" onClick={() => downloadCSV(`imei_change_detection_report_${utcDate()}.csv`, rows(),
                ['MSISDN', 'Previous IMEI', 'New IMEI', 'Change Timestamp', 'First Seen (Old IMEI)', 'Last Seen (Old IMEI)', 'LAC-Cell ID at Change', 'Source File'])}>CSV</button>
              <button type="button" className="btn btn-small" onClick={() => void exportPDF(`imei_change_${utcDate()}.pdf`, rows(),
                ['নম্বর', 'পুরাতন IMEI', 'নতুন IMEI', 'পরিবর্তনের সময়', 'প্রথম দেখা', 'শেষ দেখা', 'LAC-Cell', 'ফাইল'], 'IMEI Change Detection Report')}>PDF</button>
            </div>
          )}>
          <LacTable testId="imei-change-table" rows={sorted} page={pg} total={sorted.length} unit="changes" rowKey={(c) => c.originalRecordId} sort={sort}
            onSort={onSort} columns={CHANGE_COLUMNS.map(([k, label]) => ({ id: k, label, sortKey: k, cell: (c: ImeiChange) => changeCell(c, k) }))} />
        </LacSection>
      )}
    </div>
  );
}
