// "Call Network Graph": the communication graph of the loaded CDRs. This
// view says what is missing (files, records) and otherwise hands the graph
// source to the drawn graph.
import { AlertPanel } from '../base/AlertPanel';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { CallNetworkGraph } from './CallNetworkGraph';
import { useCdrGraphSource } from './useCdrGraphSource';
import { webglAvailable } from './graphRenderer';
import { loadSigmaRenderer } from './useWebglRenderer';
import './graphs.css';

export function CallNetworkGraphView() {
  // The WebGL code loads while the graph data is built.
  if (webglAvailable()) void loadSigmaRenderer().catch(() => {});
  const src = useCdrGraphSource();
  const { graphData, isLoading, uploadedFiles, isGraphDataTrimmed } = src;
  if (uploadedFiles.length === 0) {
    return (
      <div className="graph-view">
        <AlertPanel type="upload" title="Graph Analysis" message="Please upload CDR files to visualize the communication network." />
      </div>
    );
  }
  if (isLoading && graphData.nodes.length === 0) return <LoadingSpinner message="Loading and processing graph data..." />;
  if (graphData.nodes.length === 0) {
    return (
      <div className="graph-view">
        <AlertPanel type="filter" title="Graph Analysis" message="No valid records to display in the graph. Check filters or upload data."
          suggestions={isGraphDataTrimmed ? ['The dataset is too large, showing the first 50,000 records. Apply filters for a complete view.'] : undefined} />
      </div>
    );
  }
  return <CallNetworkGraph src={src} />;
}
