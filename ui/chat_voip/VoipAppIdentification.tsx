// AI provider identification of the IP addresses in the VoIP records.
import { useMemo, useState } from 'react';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { useVoIPContext } from './VoIPContext';
import { confidenceClass, distinctIps, identifyVoipProviders, type AppIdRun, type VoipAppIdResult } from './voipViewsModel';
import './chatVoip.css';

const APPID_COLUMNS: ReadonlyArray<TableColumn<VoipAppIdResult>> = [
  { label: 'IP Address', cell: (r) => r.ipAddress },
  { label: 'Likely Provider', cell: (r) => r.likelyProvider },
  { label: 'Confidence', cell: (r) => <span className={`cv-conf ${confidenceClass(r.confidence)}`}>{r.confidence}</span> },
  { label: 'AI Reasoning', cell: (r) => r.reasoning, cellClass: 'cv-text' },
];

export function VoipAppIdentification(_props: Partial<ViewProps>) {
  const { allVoIPRecords, isLoading } = useVoIPContext();
  const ips = useMemo(() => distinctIps(allVoIPRecords), [allVoIPRecords]);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<[number, number] | null>(null);
  const [run, setRun] = useState<AppIdRun | null>(null);
  const analyze = async () => {
    setRun(null);
    setRunning(true);
    setProgress([0, 0]);
    try {
      setRun(await identifyVoipProviders(ips, { onProgress: (d, t) => setProgress([d, t]) }));
    } finally {
      setRunning(false);
      setProgress(null);
    }
  };
  const allFailed = run !== null && run.failures.length === run.batches && run.batches > 0;
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>AI-Powered VoIP App Identification</h2>
        <p>Leverage AI to identify the likely VoIP service provider for each IP address found in the data.</p>
        <p className="cv-note">Note: Results are inferential and depend on the AI's knowledge base. They are not guaranteed to be accurate.</p>
      </header>
      {ips.length === 0 ? (
        <p className="cv-empty">{isLoading ? 'Loading data...' : 'No VoIP CDR files with IP addresses have been uploaded.'}</p>
      ) : (
        <>
          <div className="cv-toolbar">
            <button type="button" className="cv-btn cv-primary" onClick={() => void analyze()} disabled={running}>
              {running ? 'AI Analyzing IPs...' : `Analyze ${ips.length} IPs`}
            </button>
            {running && progress && progress[1] > 1 && (
              <span className="cv-muted">
                Batch {progress[0]} of {progress[1]}
              </span>
            )}
          </div>
          {running ? (
            <p className="cv-muted">AI is processing IP addresses...</p>
          ) : !run ? (
            <p className="cv-muted">Click "Analyze IPs" to begin AI-powered identification.</p>
          ) : null}
          {run && run.failures.length > 0 && (
            <div className="cv-error" role="alert">
              <strong>Analysis Error</strong>
              {allFailed && run.batches === 1 ? (
                <p>{run.failures[0].message}</p>
              ) : (
                <ul className="cv-list" data-testid="appid-failures">
                  {run.failures.map((f) => (
                    <li key={f.batch}>
                      Batch {f.batch} of {run.batches} ({f.count} IPs, {f.firstIp} - {f.lastIp}): {f.message}
                    </li>
                  ))}
                </ul>
              )}
            </div>
          )}
          {run && !allFailed && run.results.length === 0 && <p className="cv-muted">AI analysis complete. No specific providers could be identified from the given IPs.</p>}
          {run && run.results.length > 0 && (
            <section className="cv-card">
              <SortTable columns={APPID_COLUMNS} rows={run.results} rowKey={(r, i) => `${r.ipAddress}-${i}`} className="cv-table" testId="appid-results" />
            </section>
          )}
        </>
      )}
    </div>
  );
}
