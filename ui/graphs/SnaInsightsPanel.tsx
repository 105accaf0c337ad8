// "AI SNA Insights": leaders, communities and a summary of the call network
// from the AI service, with the named numbers clickable in the graph.
import { useState } from 'react';
import type { CdrGraphData } from '../cdr';
import { mergeSnaResult, runSnaAnalysis, type SnaAnalysis, type SnaResult } from './snaInsights';

export interface SnaInsightsPanelProps {
  open: boolean;
  onClose: () => void;
  graphData: CdrGraphData;
  /** Links at a node of the drawn graph (0 when it is not drawn). */
  degreeOf: (id: string) => number;
  onHighlightNode: (id: string) => void;
}

const BUTTONS: Array<[SnaAnalysis, string]> = [
  ['leaders', 'Find Leaders'],
  ['communities', 'Detect Communities'],
  ['summary', 'Full Summary'],
];

export function SnaInsightsPanel({ open, onClose, graphData, degreeOf, onHighlightNode }: SnaInsightsPanelProps) {
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<SnaResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  if (!open) return null;

  const analyse = async (analysis: SnaAnalysis) => {
    setBusy(true);
    setError(null);
    try {
      const next = await runSnaAnalysis(graphData, degreeOf, analysis);
      setResult((r) => mergeSnaResult(r, next));
    } catch (e) {
      // Already the user's sentence: the retry wrapper turned the failure into it.
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(false);
    }
  };
  const chip = (id: string) => (
    <button key={id} type="button" className="sna-node" onClick={() => onHighlightNode(id)}>{id}</button>
  );

  return (
    <div className="graph-modal-backdrop" onClick={onClose}>
      <div className="graph-modal sna-panel" role="dialog" aria-modal="true" aria-label="AI SNA Insights" onClick={(e) => e.stopPropagation()}>
        <div className="graph-modal-head">
          <h3>AI SNA Insights</h3>
          <button type="button" className="btn btn-small" aria-label="Close" onClick={onClose}>✕</button>
        </div>
        <div className="sna-actions">
          {BUTTONS.map(([analysis, label]) => (
            <button key={analysis} type="button" className="btn btn-primary btn-small" disabled={busy} onClick={() => void analyse(analysis)}>
              {label}
            </button>
          ))}
        </div>
        {busy && <p className="sna-busy">Analyzing network...</p>}
        {error && <p className="sna-error" role="alert">{error}</p>}
        {result?.summary !== undefined && (
          <section>
            <h4>Network Summary</h4>
            <p className="sna-summary">{result.summary}</p>
          </section>
        )}
        {result?.leaders && result.leaders.length > 0 && (
          <section>
            <h4>Key Leaders / Influencers</h4>
            <ul className="sna-leaders">
              {result.leaders.map((l, i) => (
                <li key={`${l.nodeId}-${i}`}>{chip(l.nodeId)} <span>{l.reason}</span></li>
              ))}
            </ul>
          </section>
        )}
        {result?.communities && result.communities.length > 0 && (
          <section>
            <h4>Detected Communities</h4>
            {result.communities.map((c, i) => (
              <div key={`${c.communityId}-${i}`} className="sna-community">
                <div>Community {String(c.communityId)}{c.description ? ` "${c.description}"` : ''}</div>
                <div className="sna-members">{c.members.map(chip)}</div>
              </div>
            ))}
          </section>
        )}
      </div>
    </div>
  );
}
