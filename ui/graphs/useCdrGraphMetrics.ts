// The call network's communities and centrality: computed once on workers
// when first asked for (a later click shows or hides them), with progress in
// the status line; the workers end when the view closes.
import { useEffect, useRef, useState } from 'react';
import type { CentralityMetrics, GraphCommunity } from '../base/graphMetrics';
import type { GraphMetricsAnswer } from '../base/graphMetricsClient';
import type { CdrGraphSource } from './useCdrGraphSource';

export function useCdrGraphMetrics(src: CdrGraphSource, showStatus: (text: string, ms?: number) => void) {
  const [communities, setCommunities] = useState<GraphCommunity[] | null>(null);
  const [centrality, setCentrality] = useState<CentralityMetrics | null>(null);
  const [showCommunities, setShowCommunities] = useState(false);
  const [showCentrality, setShowCentrality] = useState(false);
  const [metricsBusy, setMetricsBusy] = useState(false);
  const metricsAnswer = useRef<GraphMetricsAnswer | null>(null);
  // The metrics request under way.
  const metricsRun = useRef<AbortController | null>(null);
  useEffect(() => () => metricsRun.current?.abort(), []);

  const computeMetrics = async (kind: 'communities' | 'centrality') => {
    if (kind === 'communities' && communities) return setShowCommunities((v) => !v);
    if (kind === 'centrality' && centrality) return setShowCentrality((v) => !v);
    if (src.graphData.nodes.length === 0 || src.graphData.edges.length === 0) {
      if (kind === 'centrality') showStatus('Graph data is not ready.');
      return;
    }
    setMetricsBusy(true);
    metricsRun.current?.abort();
    const run = new AbortController();
    metricsRun.current = run;
    try {
      const answer =
        metricsAnswer.current ??
        (await src.requestGraphMetrics(
          (done, workers) => showStatus(`Computing graph metrics on ${workers} workers: ${Math.floor(done * 100)}%`, 0),
          run.signal,
        ));
      metricsAnswer.current = answer;
      if (kind === 'communities') {
        setCommunities(answer.communities);
        setShowCommunities(true);
        showStatus(`Detected ${answer.communities.length} communities.`);
      } else {
        setCentrality(answer.metrics);
        setShowCentrality(true);
        showStatus('Centrality metrics calculated successfully.');
      }
    } catch (e) {
      if (run.signal.aborted) return;
      console.error('Error computing graph metrics:', e);
      const text = e instanceof Error && e.message ? e.message : '';
      showStatus(text || (kind === 'communities' ? 'Error detecting communities.' : 'Error calculating centrality metrics.'));
    } finally {
      if (metricsRun.current === run) {
        metricsRun.current = null;
        setMetricsBusy(false);
      }
    }
  };

  return { communities, centrality, showCommunities, showCentrality, metricsBusy, computeMetrics };
}
