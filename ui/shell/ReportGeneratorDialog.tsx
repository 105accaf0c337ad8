import { useState } from 'react';
import { downloadBlob } from '../base/exportUtils';
import { currentViewDataset, datasetColumns, datasetCsvBlob, datasetSize, fileDateStamp, type Dataset, type FrameSources } from './frameData';
import { REPORT_TEMPLATES, buildTextReport, sha256Hex, type ReportTemplate } from './frameReports';
import { JobDialog, useDialogJob } from './JobDialog';
import { useFrameSources } from './useFrameSources';
import { getViewById } from './viewRegistry';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function detailedCsv(dataset: Dataset): Promise<Blob | null> {
  return datasetCsvBlob(dataset, await datasetColumns(dataset), true);
}

/**
 * Builds the chosen report and hands it over as a download; false when there
 * was nothing to report on (the user was told).
 */
export async function generateReport(template: ReportTemplate, viewId: string, sources: FrameSources, now: Date = new Date()): Promise<boolean> {
  const dataset = currentViewDataset(viewId, sources, 'report');
  const date = fileDateStamp(now);
  if (template === 'detailed') {
    if (datasetSize(dataset) === 0) {
      window.alert('No data available to generate detailed report');
      return false;
    }
    const blob = await detailedCsv(dataset);
    if (blob) downloadBlob(blob, `${dataset.reportName}_detailed_${date}.csv`);
    return true;
  }
  let integrity: { fileName: string; sha256: string } | undefined;
  if (template === 'forensic' && datasetSize(dataset) > 0) {
    // The digest is of the very bytes the Detailed report would save today.
    const blob = await detailedCsv(dataset);
    const sha256 = blob ? await sha256Hex(blob) : null;
    if (sha256) integrity = { fileName: `${dataset.reportName}_detailed_${date}.csv`, sha256 };
  }
  const text = buildTextReport({
    template,
    sources,
    datasetSize: datasetSize(dataset),
    view: viewId || 'N/A',
    now: now.toLocaleString(),
    integrity,
  });
  await sleep(300);
  downloadBlob(new Blob([text], { type: 'text/plain;charset=utf-8' }), `${dataset.reportName}_${date}.txt`);
  return true;
}

// Text reports and the detailed CSV of the current view's records.
export function ReportGeneratorDialog({ isOpen, onClose, currentView }: { isOpen: boolean; onClose: () => void; currentView: string }) {
  const sources = useFrameSources();
  const [template, setTemplate] = useState<ReportTemplate>('summary');
  const job = useDialogJob(isOpen, onClose, { log: 'Report generation error:', alert: 'Error generating report. Please try again.' });

  if (!isOpen) return null;

  const generate = () => void job.run(() => generateReport(template, currentView, sources));

  return (
    <JobDialog title="Generate Report" onClose={onClose} busy={job.busy} action="Generate" busyAction="Generating..." onRun={generate}
      done={job.done} doneText="Report generated successfully!">
      <p className="muted small">Report of the current view ({getViewById(currentView)?.title ?? 'N/A'}).</p>
      <div className="report-templates" role="radiogroup" aria-label="Report template">
        {REPORT_TEMPLATES.map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="radio"
            aria-checked={template === id}
            className={template === id ? 'btn btn-primary' : 'btn'}
            onClick={() => setTemplate(id)}
          >
            {label}
          </button>
        ))}
      </div>
    </JobDialog>
  );
}
