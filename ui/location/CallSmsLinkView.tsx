// "Call/SMS Link Analysis": the numbers one MSISDN called or texted, with
// the records behind each link.
import { useCallback, useMemo, useState } from 'react';
import { formatDateTime, formatDuration, parseDate } from '../base/dateUtils';
import { downloadCSV, exportRows } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import type { CallSmsLink, LinkAnalysis } from './callLinks';
import { analyzeCallSmsLinksOnWorker, distinctMsisdnsOnWorker } from './lacAnalysisOnWorker';
import { useLACContext } from './LACContext';
import type { LacRecord } from './lacRecord';
import {
  failureReason, fileSafe, fmtTime, LacDialog, LacSection, ModeChoice, LacStats, LacTable, NumberChooser, RunFailure, RunProgress, sortByValue,
  toggleSort, useDataNumbers, useLacGate, usePage, useWorkerRun, type LacColumn, type PlaceMode, type Sort,
} from './lacViewKit';
import { durationSeconds } from './timeSlicer';

type LinkKey = 'linkedNumber' | 'outgoingCalls' | 'incomingCalls' | 'outgoingSMS' | 'incomingSMS' | 'totalInteractions' | 'totalCallDuration' | 'firstInteraction' | 'lastInteraction';
const LINK_COLUMNS: Array<[LinkKey, string]> = [
  ['linkedNumber', 'Linked Number'], ['outgoingCalls', 'Outgoing Calls'], ['incomingCalls', 'Incoming Calls'], ['outgoingSMS', 'Outgoing SMS'],
  ['incomingSMS', 'Incoming SMS'], ['totalInteractions', 'Total Interactions'], ['totalCallDuration', 'Total Call Duration (s)'],
  ['firstInteraction', 'First Interaction'], ['lastInteraction', 'Last Interaction'],
];
const linkValue = (l: CallSmsLink, k: LinkKey) => {
  const v = l[k];
  return v instanceof Date ? v.getTime() : v;
};
const linkCell = (l: CallSmsLink, k: LinkKey) =>
  k === 'totalCallDuration' ? formatDuration(l.totalCallDuration) : k === 'firstInteraction' || k === 'lastInteraction' ? fmtTime(l[k]) : l[k];

type RecKey = 'DATE_TIME' | 'MSISDN' | 'OTHER_PARTY_NUMBER' | 'USAGE_TYPE' | 'CALL_DURATION' | 'LAC' | 'IMEI' | 'fileName';
const lacCell = (r: LacRecord) => `${r.LAC ?? ''}-${r.CELL_ID ?? ''}`;
const recValue = (r: LacRecord, k: RecKey) =>
  k === 'DATE_TIME' ? parseDate(r.DATE_TIME)?.getTime() ?? 0 : k === 'CALL_DURATION' ? durationSeconds(r.CALL_DURATION) : k === 'LAC' ? lacCell(r) : r[k];

function InteractionRecords({ target, link, onClose }: { target: string; link: CallSmsLink; onClose: () => void }) {
  const [sort, setSort] = useState<Sort<RecKey>>({ key: 'DATE_TIME', dir: 'desc' });
  const sorted = useMemo(() => sortByValue(link.records, (r) => recValue(r, sort.key), sort.dir), [link, sort]);
  const pg = usePage(10, sorted.length, sort);
  const title = `Interaction Records: ${target} & ${link.linkedNumber}`;
  const onSort = (k: RecKey) => setSort((s) => toggleSort(s, k, 'desc'));
  const na = (v: unknown) => (v === undefined || v === null || v === '' ? 'N/A' : String(v));
  const cols: Array<[RecKey, string, (r: LacRecord) => string]> = [
    ['DATE_TIME', 'Timestamp', (r) => (r.DATE_TIME ? formatDateTime(r.DATE_TIME) : 'N/A')], ['MSISDN', 'Target MSISDN', (r) => na(r.MSISDN)],
    ['OTHER_PARTY_NUMBER', 'Other Party', (r) => na(r.OTHER_PARTY_NUMBER)], ['USAGE_TYPE', 'Usage Type', (r) => na(r.USAGE_TYPE)],
    ['CALL_DURATION', 'Duration (s)', (r) => na(r.CALL_DURATION)], ['LAC', 'LAC-Cell ID', (r) => `${na(r.LAC)}-${na(r.CELL_ID)}`],
    ['IMEI', 'IMEI', (r) => na(r.IMEI)], ['fileName', 'Source File', (r) => na(r.fileName)],
  ];
  const exportRecords = () => downloadCSV(`interaction_records_${fileSafe(title).toLowerCase()}.csv`, exportRows(sorted, (r) => cols.map(([, , f]) => f(r))), cols.map(([, h]) => h));
  return (
    <LacDialog title={title} onClose={onClose}>
      <div><button type="button" className="btn btn-small btn-primary" onClick={exportRecords}>Export Records</button></div>
      <LacTable columns={cols.map(([k, h, f]) => ({ id: k, label: h, sortKey: k, cell: f }))} rows={sorted} page={pg} rowKey={(r) => r.id} sort={sort} onSort={onSort} />
    </LacDialog>
  );
}

export function CallSmsLinkView(_props: ViewProps) {
  const gate = useLacGate();
  const { allLACRecords, isLoading } = useLACContext();
  const [mode, setMode] = useState<PlaceMode>('data');
  const [picked, setPicked] = useState('');
  const [typed, setTyped] = useState('');
  const [result, setResult] = useState<LinkAnalysis | null>(null);
  const [message, setMessage] = useState('');
  const [reason, setReason] = useState('');
  const [sort, setSort] = useState<Sort<LinkKey>>({ key: 'totalInteractions', dir: 'desc' });
  const [open, setOpen] = useState<CallSmsLink | null>(null);
  const { run, running, progress } = useWorkerRun<LinkAnalysis | null>();
  const { numbers, progress: numbersProgress, failure: numbersFailure } = useDataNumbers(allLACRecords, distinctMsisdnsOnWorker);
  const target = mode === 'data' ? picked : typed.trim();
  const sorted = useMemo(() => (result ? sortByValue(result.links, (l) => linkValue(l, sort.key), sort.dir) : []), [result, sort]);
  const pg = usePage(10, sorted.length, sorted);

  const analyze = useCallback(async () => {
    setResult(null);
    setMessage('');
    setReason('');
    if (!target) {
      setMessage('MSISDN is required.');
      return;
    }
    const r = await run((control) => analyzeCallSmsLinksOnWorker(allLACRecords, target, control));
    if (!r) return;
    if ('error' in r) {
      console.error('Link analysis failed:', r.error);
      setMessage('An error occurred during analysis.');
      setReason(failureReason(r.error));
    } else if (!r.value) setMessage(`No records found involving MSISDN: ${target}`);
    else setResult(r.value);
  }, [allLACRecords, run, target]);

  if (gate) return gate;
  const onSort = (k: LinkKey) => setSort((s) => toggleSort(s, k, 'desc'));
  const s = result?.summary;
  const exportLinks = () => downloadCSV(`call_sms_link_analysis_${fileSafe(result?.summary.msisdn ?? '')}.csv`,
    sorted.map((l) => LINK_COLUMNS.map(([k]) => (l[k] instanceof Date ? fmtTime(l[k] as Date) : l[k] ?? 'N/A'))), LINK_COLUMNS.map(([, h]) => h));

  return (
    <div className="lacv-view" data-testid="lac-call-link-view">
      <h2> Call/SMS Link Analysis</h2>
      <p className="muted">Analyze call and SMS connections for a specific MSISDN.</p>
      <div className="card">
        <ModeChoice mode={mode} onMode={(m) => { setMode(m); if (m === 'data') setTyped(''); else setPicked(''); }} />
        <div className="lacv-fields" style={{ marginTop: '0.5rem' }}>
          {mode === 'data' ? (
            numbers !== null && numbers.length === 0 ? <span className="muted">{numbersFailure || 'No MSISDNs found in the loaded data.'}</span> : (
              <label>MSISDN
                <NumberChooser numbers={numbers} value={picked} onChange={setPicked} prompt="-- Select MSISDN --" testId="link-msisdn"
                  loadingProgress={numbersProgress} />
              </label>
            )
          ) : (
            <label>Enter MSISDN:<input value={typed} placeholder="Enter MSISDN" onChange={(e) => setTyped(e.target.value)} data-testid="link-custom" /></label>
          )}
          <button type="button" className="btn btn-primary" disabled={running || isLoading || !target} onClick={() => void analyze()}>Analyze Links</button>
        </div>
      </div>
      {message && (reason ? <RunFailure message={message} reason={reason} /> : <p className="lacv-warning" role="status">{message}</p>)}
      {running && <RunProgress text="Analyzing links..." progress={progress} testId="link-progress" />}
      {s && (
        <>
          <LacSection title={`Summary for MSISDN: ${s.msisdn}`}>
            <LacStats testId="link-summary" items={[['Total Outgoing Calls:', s.totalOutgoingCalls], ['Total Incoming Calls:', s.totalIncomingCalls],
              ['Total Outgoing SMS:', s.totalOutgoingSMS], ['Total Incoming SMS:', s.totalIncomingSMS], ['Unique Contacts:', s.totalUniqueContacts],
              ['First Seen:', fmtTime(s.firstSeen)], ['Last Seen:', fmtTime(s.lastSeen)]]} />
            <p className="small muted">
              Each call and SMS counts once, from the caller's record: a call between two numbers on the cell is in the dump twice
              (the caller's MOC and the receiver's MTC). Total Interactions counts records.
            </p>
          </LacSection>
          {sorted.length === 0 ? (
            <p className="lacv-warning">No linked numbers found for MSISDN: {s.msisdn}.</p>
          ) : (
            <LacSection title={`Linked Numbers (${sorted.length})`} actions={<button type="button" className="btn btn-small" onClick={exportLinks}>Export Links</button>}>
              <LacTable testId="link-table" rows={sorted} page={pg} rowKey={(l) => l.linkedNumber} sort={sort} onSort={onSort} columns={[
                ...LINK_COLUMNS.map(([k, h]): LacColumn<CallSmsLink, LinkKey> => ({ id: k, label: h, sortKey: k, cell: (l) => linkCell(l, k) })),
                { label: 'Actions', cell: (l) => <button type="button" className="btn btn-small" onClick={() => setOpen(l)}>Details</button> },
              ]} />
            </LacSection>
          )}
        </>
      )}
      {open && s && <InteractionRecords target={s.msisdn} link={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
