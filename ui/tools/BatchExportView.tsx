// "Batch Export": several record sets in several formats in one go, one
// download per source and format, with the history of the last runs.
import { useEffect, useRef, useState } from 'react';
import { csvBlob, downloadBlob, exportExcel, exportRows } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { runSliced, useCDRContext } from '../cdr';
import { useIPDRContext } from '../ipdr';
import { useLACContext } from '../location';
import { useSMSContext } from '../sms';
import {
  csvPartsSteps, EXPORT_FORMATS, EXPORT_HISTORY_KEY, EXPORT_SOURCES, exportBaseName, jsonPartsSteps, plannedFiles, readExportHistory, recordExport,
  excelRecordRow, unionKeysSteps, type ExportFormatId, type ExportHistoryEntry, type ExportSourceId,
} from './batchExport';
import { StatTile, ToolsSection } from './toolsKit';
import './tools.css';

const PAUSE_MS = 300;
const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
type Row = Record<string, unknown>;

/** Writes one file of the records; false when nothing was written. */
async function writeFile(records: readonly Row[], source: ExportSourceId, format: ExportFormatId, base: string): Promise<boolean> {
  if (format === 'csv') {
    const parts: BlobPart[] = [];
    await runSliced(csvPartsSteps(records, parts));
    downloadBlob(csvBlob(parts), `${base}.csv`);
  } else if (format === 'json') {
    const parts: BlobPart[] = [];
    await runSliced(jsonPartsSteps(records, parts));
    downloadBlob(new Blob(parts, { type: 'application/json;charset=utf-8;' }), `${base}.json`);
  } else {
    const keys = await runSliced(unionKeysSteps(records));
    const row = excelRecordRow(source);
    await exportExcel(`${base}.xlsx`, exportRows(records, (r) => row(r, keys)), keys);
  }
  return true;
}

export function BatchExportView(_props: ViewProps) {
  const { globallyFilteredRecords, uploadedFiles } = useCDRContext();
  const { allSMSRecords, uploadedSMSFiles } = useSMSContext();
  const { filteredIPDRRecords, uploadedIPDRFiles } = useIPDRContext();
  const { allLACRecords, uploadedLACFiles } = useLACContext();
  const data: Record<ExportSourceId, { records: readonly Row[]; files: number }> = {
    cdr: { records: globallyFilteredRecords, files: uploadedFiles.length },
    sms: { records: allSMSRecords as unknown as Row[], files: uploadedSMSFiles.length },
    ipdr: { records: filteredIPDRRecords, files: uploadedIPDRFiles.length },
    lac: { records: allLACRecords as unknown as Row[], files: uploadedLACFiles.length },
  };
  // The run reads the stores as they are when each file is written.
  const latest = useRef(data);
  latest.current = data;
  const [sources, setSources] = useState<ExportSourceId[]>([]);
  const [formats, setFormats] = useState<ExportFormatId[]>(['csv']);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState({ current: 0, total: 0 });
  const [history, setHistory] = useState<ExportHistoryEntry[]>(() => readExportHistory());
  const [message, setMessage] = useState('');
  const alive = useRef(true);
  useEffect(() => () => {
    alive.current = false;
  }, []);

  const enabled = (id: ExportSourceId) => data[id].records.length > 0;
  const toggle = <T,>(list: T[], id: T) => (list.includes(id) ? list.filter((x) => x !== id) : [...list, id]);
  const planned = sources.length * formats.length;
  const totalRecords = sources.reduce((n, id) => n + data[id].records.length, 0);
  const nameOf = (id: string) => EXPORT_SOURCES.find((s) => s.id === id)?.name ?? id;

  const run = async () => {
    if (sources.length === 0) return window.alert('Please select at least one data source');
    if (formats.length === 0) return window.alert('Please select at least one export format');
    setRunning(true);
    setMessage('');
    const files = plannedFiles(sources, formats);
    setProgress({ current: 0, total: files.length });
    let written = 0;
    try {
      for (let i = 0; i < files.length; i++) {
        const { source, format } = files[i];
        setProgress({ current: i + 1, total: files.length });
        const records = latest.current[source].records;
        if (records.length === 0) continue;
        if (await writeFile(records, source, format, exportBaseName(nameOf(source)))) written++;
        await pause(PAUSE_MS);
      }
      const next = recordExport({ timestamp: new Date().toISOString(), sources: [...sources], formats: [...formats] });
      if (alive.current) setHistory(next);
      setMessage(`Successfully exported ${written} file(s)!`);
    } catch (e) {
      console.error('Batch export failed:', e);
      window.alert('Error during export. Please try again.');
    } finally {
      if (alive.current) {
        setRunning(false);
        setProgress({ current: 0, total: 0 });
      }
    }
  };

  const clearHistory = () => {
    localStorage.removeItem(EXPORT_HISTORY_KEY);
    setHistory([]);
  };

  return (
    <div className="tools-view" data-testid="batch-export-view">
      <div>
        <h2>Batch Export Manager</h2>
        <p className="muted">Export multiple data sources in various formats simultaneously</p>
      </div>
      <div className="tools-cards">
        <StatTile label="Selected Sources" value={sources.length} />
        <StatTile label="Selected Formats" value={formats.length} />
        <StatTile label="Total Records" value={totalRecords} />
        <StatTile label="Files to Export" value={planned} />
      </div>
      <section className="card tools-section">
        <div className="tools-section-head">
          <h3>Data Sources</h3>
          <div className="tools-actions">
            <button type="button" className="btn btn-small" onClick={() => setSources(EXPORT_SOURCES.filter((s) => enabled(s.id)).map((s) => s.id))}>Select All</button>
            <button type="button" className="btn btn-small" onClick={() => setSources([])}>Deselect All</button>
          </div>
        </div>
        <div className="tools-two">
          {EXPORT_SOURCES.map((s) => {
            const on = enabled(s.id);
            return (
              <label key={s.id} className={`tools-check-card${on ? '' : ' tools-disabled'}`} data-testid={`export-source-${s.id}`}>
                <input type="checkbox" disabled={!on || running} checked={sources.includes(s.id)} onChange={() => setSources((l) => toggle(l, s.id))} />
                <span>
                  <strong>{s.name}</strong>
                  <div className="small muted">{on ? `${data[s.id].records.length} records • ${data[s.id].files} file(s)` : 'No data'}</div>
                </span>
              </label>
            );
          })}
        </div>
      </section>
      <ToolsSection title="Export Formats">
        <div className="tools-cards">
          {EXPORT_FORMATS.map((f) => (
            <label key={f.id} className="tools-check-card" data-testid={`export-format-${f.id}`}>
              <input type="checkbox" disabled={running} checked={formats.includes(f.id)} onChange={() => setFormats((l) => toggle(l, f.id))} />
              <span><strong>{f.name}</strong><div className="small muted">{f.extension}</div></span>
            </label>
          ))}
        </div>
      </ToolsSection>
      {running && (
        <section className="card tools-progress" role="status">
          <strong>Exporting...</strong>
          <div className="tools-bar"><span style={{ width: `${progress.total ? (progress.current / progress.total) * 100 : 0}%`, background: '#3b82f6' }} /></div>
          <div className="small muted">{progress.current} of {progress.total} files exported</div>
        </section>
      )}
      <div className="tools-actions">
        <button type="button" className="btn btn-primary" disabled={running || planned === 0} onClick={() => void run()}>Export {planned} File(s)</button>
        {message && <span className="tools-ok" role="status" data-testid="batch-export-message">{message}</span>}
      </div>
      {history.length > 0 && (
        <ToolsSection title="Recent Exports" testId="export-history" actions={<button type="button" className="btn btn-small" onClick={clearHistory}>Clear History</button>}>
          {history.slice(0, 10).map((h, i) => (
            <div key={`${h.timestamp}-${i}`} className="tools-cond small">
              <span>{new Date(h.timestamp).toLocaleString()}</span>
              <span className="muted">Sources: {h.sources.map(nameOf).join(', ')} • Formats: {h.formats.map((f) => f.toUpperCase()).join(', ')}</span>
            </div>
          ))}
        </ToolsSection>
      )}
    </div>
  );
}
