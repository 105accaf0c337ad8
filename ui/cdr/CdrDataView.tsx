// The CDR data workspace: a tab per selected file above the record grid, or
// the welcome, loading and error states before any file is loaded.
import { useEffect, useMemo, type ReactNode } from 'react';
import { FileTabs } from '../base/FileTabs';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext } from './CDRContext';
import { CdrDataGrid } from './CdrDataGrid';
import { CdrDataError, CdrDataNotice } from './CdrDataNotice';
import { fileLabel } from './cdrGridModel';
import './cdrDataView.css';

export function CdrDataView(_props: ViewProps) {
  const { uploadedFiles, filterState, activeFileTabId, setActiveFileTabId, isLoading, error } = useCDRContext();
  const selectedIds = filterState.selectedFileIds;
  const selectedFiles = useMemo(() => {
    const ids = new Set(selectedIds);
    return uploadedFiles.filter((f) => ids.has(f.id));
  }, [uploadedFiles, selectedIds]);

  useEffect(() => {
    if (selectedFiles.length > 0) {
      if (!activeFileTabId || !selectedFiles.some((f) => f.id === activeFileTabId)) setActiveFileTabId(selectedFiles[0].id);
    } else if (activeFileTabId !== null) {
      setActiveFileTabId(null);
    }
  }, [selectedFiles, activeFileTabId, setActiveFileTabId]);

  if (isLoading && uploadedFiles.length === 0) {
    return (
      <div className="cdr-workspace">
        <LoadingSpinner message="Loading data..." />
      </div>
    );
  }
  // A failed import is reported by its panel; records loaded before stay in view.
  if (error && uploadedFiles.length === 0) {
    return (
      <div className="cdr-workspace">
        <CdrDataError text={error} />
      </div>
    );
  }
  if (uploadedFiles.length === 0) {
    return (
      <div className="cdr-workspace">
        <div className="cdr-welcome card">
          <h2>CDR Analysis Workspace</h2>
          <p>
            Upload your Call Detail Records (CDR) to begin. Analyze call patterns, visualize networks, track suspect
            movements, and uncover critical insights from your data.
          </p>
          <div className="cdr-welcome-features">
            {['Graph Analysis', 'Tower Activity', 'Inter-CDR Links', 'Activity Ranking'].map((l) => (
              <span key={l} className="badge">
                {l}
              </span>
            ))}
          </div>
        </div>
      </div>
    );
  }

  let notice: ReactNode = null;
  if (selectedFiles.length === 0) {
    notice = (
      <CdrDataNotice
        title="No Files Selected"
        text="No files selected in filters. Please select files in 'Show Filters' > 'Filter by Files' to view their data."
        suggestions={["Click 'Show Filters' button", "Select files from 'Filter by Files' section", 'Or select a file tab above']}
      />
    );
  } else if (!activeFileTabId) {
    notice = <CdrDataNotice title="Select a File" text="Select a file tab above to view its records." />;
  }

  return (
    <div className="cdr-workspace">
      <FileTabs files={selectedFiles} activeId={activeFileTabId} onActive={setActiveFileTabId} label="Select File to View:"
        classes={{ bar: 'cdr-file-tabs', label: 'cdr-file-tabs-label', tab: 'cdr-file-tab' }} tabText={fileLabel} dataFileTab />
      <CdrDataGrid notice={notice} />
    </div>
  );
}
