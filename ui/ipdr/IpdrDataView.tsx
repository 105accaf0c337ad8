// The IPDR workspace: landing panel, file tabs and the data grid.
import type { ViewProps } from '../base/viewTypes';
import { FileTabs } from '../base/FileTabs';
import { useSelectedFileTabs } from '../records/useSelectedFileTabs';
import { useIPDRContext } from './IPDRContext';
import { IpdrDataGrid } from './IpdrDataGrid';
import type { IpdrFile } from './ipdrRecord';
import './ipdr.css';

const fileLabel = (f: IpdrFile) => f.sourceName || f.name;

export function IpdrAnalysisWorkspace(_props: ViewProps) {
  const { uploadedIPDRFiles, ipdrFilterState, activeFileTabId, setActiveFileTabId, isLoading, error } = useIPDRContext();
  const selectedFiles = useSelectedFileTabs(uploadedIPDRFiles, ipdrFilterState.selectedFileIds, activeFileTabId, setActiveFileTabId);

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
      <FileTabs files={selectedFiles} activeId={activeFileTabId} onActive={setActiveFileTabId} label="Select IPDR File to View:"
        classes={{ bar: 'ipdr-file-tabs', label: 'ipdr-hint', tab: 'ipdr-file-tab' }} tabText={fileLabel} />
      <IpdrDataGrid />
    </div>
  );
}
