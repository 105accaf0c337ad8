import { useEffect, useRef, useState } from 'react';
import { FrameModal } from '../base/FrameModal';
import { downloadBlob } from '../base/exportUtils';
import { allDataDataset, currentViewDataset, datasetColumns, datasetCsvBlob, datasetJsonBlob, datasetSize, fileDateStamp } from './frameData';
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
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  useEffect(() => {
    if (isOpen) setDone(false);
  }, [isOpen]);

  if (!isOpen) return null;

  const exportNow = async () => {
    const dataset = scope === 'all' ? allDataDataset(sources) : currentViewDataset(currentView, sources, 'export');
    if (datasetSize(dataset) === 0) {
      window.alert('No data available to export');
      return;
    }
    setBusy(true);
    try {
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
      if (!alive.current) return;
      setDone(true);
      setTimeout(() => {
        if (alive.current) onClose();
      }, 1000);
    } catch (error) {
      console.error('Export error:', error);
      window.alert('Error exporting data. Please try again.');
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  return (
    <FrameModal
      title="Export Data"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>Cancel</button>
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void exportNow()}>
            {busy ? 'Exporting...' : 'Export'}
          </button>
        </>
      }
    >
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
      {done && <p className="frame-success" role="status">Export successful!</p>}
    </FrameModal>
  );
}
