// The IPDR workspace: landing panel, file tabs and the data grid.
import { useEffect, useMemo } from 'react';
import type { ViewProps } from '../base/viewTypes';
import { useIPDRContext } from './IPDRContext';
import { IpdrDataGrid } from './IpdrDataGrid';
import type { IpdrFile } from './ipdrRecord';
import './ipdr.css';

const fileLabel = (f: IpdrFile) => f.sourceName || f.name;

export function IpdrAnalysisWorkspace(_props: ViewProps) {
  const { uploadedIPDRFiles, ipdrFilterState, activeFileTabId, setActiveFileTabId, isLoading, error } = useIPDRContext();
  const selectedFiles = useMemo(() => {
    const ids = new Set(ipdrFilterState.selectedFileIds);
    return uploadedIPDRFiles.filter((f) => ids.has(f.id));
  }, [uploadedIPDRFiles, ipdrFilterState.selectedFileIds]);
  useEffect(() => {
    if (selectedFiles.length > 0) {
      if (!activeFileTabId || !selectedFiles.some((f) => f.id === activeFileTabId)) setActiveFileTabId(selectedFiles[0].id);
    } else if (activeFileTabId !== null) setActiveFileTabId(null);
  }, [selectedFiles, activeFileTabId, setActiveFileTabId]);

  // With nothing loaded the store's error is the grid's to show, not the landing panel's.
  if (uploadedIPDRFiles.length === 0 && !isLoading && !error) {
    return (
      <div className="ipdr-view">
        <div className="card ipdr-welcome">
          <h2>IPDR Analysis Workspace</h2>
          <p>
            Upload your Internet Protocol Detail Records (IPDR) to analyze internet usage patterns. Track browsing behavior, application usage,
            link devices to IPs, and gain AI-powered insights into digital footprints.
          </p>
          <div className="ipdr-welcome-features">
            {['Browsing Behavior', 'Application Usage', 'Device Linkage', 'AI-Powered Insights'].map((t) => <span key={t} className="badge">{t}</span>)}
          </div>
        </div>
      </div>
    );
  }
  return (
    <div className="ipdr-view" data-testid="ipdr-workspace">
      {selectedFiles.length > 1 && (
        <div className="ipdr-file-tabs" role="tablist">
          <span className="ipdr-hint">Select IPDR File to View:</span>
          {selectedFiles.map((f) => (
            <button key={f.id} type="button" role="tab" aria-selected={f.id === activeFileTabId}
              className={f.id === activeFileTabId ? 'ipdr-file-tab active' : 'ipdr-file-tab'} onClick={() => setActiveFileTabId(f.id)}>
              {fileLabel(f)}
            </button>
          ))}
        </div>
      )}
      <IpdrDataGrid />
    </div>
  );
}
