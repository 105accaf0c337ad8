// "Call Network Graph": the communication graph of the loaded CDRs. This
// view says what is missing (files, records) and otherwise hands the graph
// source to the drawn graph. A large case's graph data and first elements
// are made in slices meanwhile (seconds of work that would otherwise hold
// the window), with the loading notice on screen.
import { SLICED_GRAPH_RECORDS } from './graphLimits';
import { useLayoutEffect, useMemo, useRef, useState } from 'react';
import { AlertPanel } from '../base/AlertPanel';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { messageTurn, runSliced } from '../base/slicedWork';
import { CallNetworkGraph } from './CallNetworkGraph';
import { elementsAhead, elementsInSlices, readLinkMode } from './cdrElementsAhead';
import { cdrElementSteps, firstElementOptions, type FirstElements } from './cdrGraphElements';
import { useCdrGraphSource, type CdrGraphSource } from './useCdrGraphSource';
import { webglAvailable } from './graphRenderer';
import { loadSigmaRenderer } from './useWebglRenderer';
import './graphs.css';
import { markSpan } from './graphMarks';

// When the view's code arrived (its chunk is fetched and run on the first opening).
markSpan('viewCode', performance.now());

/** Above this many stored records of the files under analysis the graph is made in slices; below, at once as ever. */
const ELEMENT_SLICE_MS = 10;

/**
 * Null while a large case's graph is being made; then the first elements
 * (null for a graph small enough to draw at once) for the graph data made.
 */
function useGraphInSlices(src: CdrGraphSource): { making: boolean; first: FirstElements | null } {
  const stored = useMemo(() => src.filesToAnalyze.reduce((n, f) => n + f.records.length, 0), [src.filesToAnalyze]);
  const sliced = src.uploadedFiles.length > 0 && stored > SLICED_GRAPH_RECORDS;
  // The graph data's identity: its build changes with its inputs.
  const key = src.prepareGraphData;
  const [made, setMade] = useState<{ key: unknown; first: FirstElements | null } | null>(null);
  // The styling is read as it stands when the slices start; a later change redraws as any change does.
  const srcNow = useRef(src);
  srcNow.current = src;
  // Started before the page paints the loading notice: a passive effect waited for that paint (a quarter of a second in the window).
  useLayoutEffect(() => {
    if (!sliced) return;
    const stop = new AbortController();
    const s = srcNow.current;
    void (async () => {
      const dataAt = performance.now();
      const graph = await s.prepareGraphData({ signal: stop.signal });
      markSpan('graphData', dataAt);
      const elementsAt = performance.now();
      let first: FirstElements | null = null;
      if (elementsInSlices(graph)) {
        const options = firstElementOptions(s, readLinkMode());
        // Made ahead (or being made) for this graph and styling, else made now.
        first = (await elementsAhead(graph, options))
          ?? { graph, options, elements: await runSliced(cdrElementSteps(graph, options), { budgetMs: ELEMENT_SLICE_MS, signal: stop.signal, turn: messageTurn }) };
      }
      markSpan('elements', elementsAt);
      return first;
    })().then(
      (first) => setMade({ key, first }),
      (e: unknown) => {
        if (stop.signal.aborted) return;
        // The view makes it at once instead, and shows the failure as it would have.
        console.error('Error building the graph in slices:', e);
        setMade({ key, first: null });
      },
    );
    return () => stop.abort();
  }, [sliced, key]);
  if (!sliced) return { making: false, first: null };
  return made?.key === key ? { making: false, first: made.first } : { making: true, first: null };
}

export function CallNetworkGraphView() {
  // The WebGL code loads while the graph data is built.
  if (webglAvailable()) void loadSigmaRenderer().catch(() => {});
  const src = useCdrGraphSource();
  const { making, first } = useGraphInSlices(src);
  const { isLoading, uploadedFiles, isGraphDataTrimmed } = src;
  if (uploadedFiles.length === 0) {
    return (
      <div className="graph-view">
        <AlertPanel type="upload" title="Graph Analysis" message="Please upload CDR files to visualize the communication network." />
      </div>
    );
  }
  // A still notice: a turning one would have the window paint between every two slices, which under a
  // software renderer costs more than the slices themselves.
  if (making) return <div className="loading-spinner" role="status"><p>Loading and processing graph data...</p></div>;
  const { graphData } = src;
  if (isLoading && graphData.nodes.length === 0) return <LoadingSpinner message="Loading and processing graph data..." />;
  if (graphData.nodes.length === 0) {
    return (
      <div className="graph-view">
        <AlertPanel type="filter" title="Graph Analysis" message="No valid records to display in the graph. Check filters or upload data."
          suggestions={isGraphDataTrimmed ? ['The dataset is too large, showing the first 50,000 records. Apply filters for a complete view.'] : undefined} />
      </div>
    );
  }
  return <CallNetworkGraph src={src} first={first} />;
}
