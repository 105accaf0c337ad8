import { useState } from 'react';
import { downloadBlob } from '../base/exportUtils';
import { allDataDataset, currentViewDataset, datasetColumns, datasetCsvBlob, datasetJsonBlob, datasetSize, fileDateStamp } from './frameData';
import { JobDialog, useDialogJob } from './JobDialog';
import { useFrameSources } from './useFrameSources';

type Scope = 'current' | 'all';
type Format = 'csv' | 'json';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// Export of the current view's records or of all loaded data, as CSV or JSON.
export function ExportDialog({ isOpen, onClose, currentView }: { isOpen: boolean; onClose: () => void; currentView: string }) {
  const sources = useFrameSources();
  const [scope, setScope] = useState<Scope>('current');
  const [format, setFormat] = useState<Format>('csv');
  const [headers, setHeaders] = useState(true);
  const job = useDialogJob(isOpen, onClose, { log: 'Export error:', alert: 'Error exporting data. Please try again.' });

  if (!isOpen) return null;

  const exportNow = () => {
    const dataset = scope === 'all' ? allDataDataset(sources) : currentViewDataset(currentView, sources, 'export');
    if (datasetSize(dataset) === 0) {
      window.alert('No data available to export');
      return;
    }
    void job.run(async () => {
      await sleep(300);
      const name = `${dataset.exportName}_${fileDateStamp()}`;
      if (format === 'csv') {
        const columns = await datasetColumns(dataset);
        const blob = await datasetCsvBlob(dataset, columns, headers);
        if (blob) downloadBlob(blob, `${name}.csv`);
      } else {
        const blob = await datasetJsonBlob(dataset);
        if (blob) downloadBlob(blob, `${name}.json`);
      }
      return true;
    });
  };

  return (
    <JobDialog title="Export Data" onClose={onClose} busy={job.busy} action="Export" busyAction="Exporting..." onRun={exportNow}
      done={job.done} doneText="Export successful!">
      <fieldset className="frame-choice">
        <legend>Scope</legend>
        <label><input type="radio" name="export-scope" checked={scope === 'current'} onChange={() => setScope('current')} /> Current View</label>
        <label><input type="radio" name="export-scope" checked={scope === 'all'} onChange={() => setScope('all')} /> All Data</label>
      </fieldset>
      <fieldset className="frame-choice">
        <legend>Format</legend>
        <label><input type="radio" name="export-format" checked={format === 'csv'} onChange={() => setFormat('csv')} /> CSV</label>
        <label><input type="radio" name="export-format" checked={format === 'json'} onChange={() => setFormat('json')} /> JSON</label>
      </fieldset>
      {format === 'csv' && (
        <label className="frame-check">
          <input type="checkbox" checked={headers} onChange={(e) => setHeaders(e.target.checked)} /> Include column headers
        </label>
      )}
    </JobDialog>
  );
}
