// The panels that the communication graph's tool bar opens under it.
import { useState } from 'react';
import { formatEpochDateTime } from '../base/dateUtils';
import type { CentralityMetrics, GraphCommunity } from '../base/graphMetrics';
import type { TimeWindow } from './cdrGraphElements';
import type { AdvancedCriteria, HighlightCriteria } from './graphTools';

const numberOrNull = (text: string): number | null => {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
};
const shown = (n: number | null) => (n === null ? '' : String(n));

export function PathPanel({ onFind, onClear, message }: { onFind: (source: string, target: string) => void; onClear: () => void; message: string | null }) {
  const [source, setSource] = useState('');
  const [target, setTarget] = useState('');
  return (
    <div className="graph-panel" data-panel="path">
      <input type="text" placeholder="Source Node ID" aria-label="Source Node ID" value={source} onChange={(e) => setSource(e.target.value)} />
      <input type="text" placeholder="Target Node ID" aria-label="Target Node ID" value={target} onChange={(e) => setTarget(e.target.value)} />
      <button type="button" className="btn btn-primary btn-small" onClick={() => onFind(source, target)}>Find</button>
      <button type="button" className="btn btn-small" onClick={() => { onClear(); }}>Clear Path</button>
      {message && <span className="graph-panel-message" data-testid="path-message">{message}</span>}
    </div>
  );
}

export interface PlaybackState {
  isPlaying: boolean;
  speed: number;
}

export function TimePanel({ range, window, onWindow, playback, onPlay, onPause, onSpeed }: {
  range: { min: number; max: number } | null;
  window: TimeWindow | null;
  onWindow: (w: TimeWindow) => void;
  playback: PlaybackState;
  onPlay: () => void;
  onPause: () => void;
  onSpeed: (speed: number) => void;
}) {
  if (!range || !window) return <div className="graph-panel" data-panel="time">No time information in the graph data.</div>;
  const span = Math.max(1, range.max - range.min);
  const left = ((window.start - range.min) / span) * 100;
  const width = ((window.end - window.start) / span) * 100;
  return (
    <div className="graph-panel graph-time-panel" data-panel="time">
      <label title={`Start: ${formatEpochDateTime(window.start)}`}>
        <input type="range" min={range.min} max={range.max} value={window.start} aria-label="Window start"
          onChange={(e) => onWindow({ start: Math.min(Number(e.target.value), window.end), end: window.end })} />
      </label>
      <label title={`End: ${formatEpochDateTime(window.end)}`}>
        <input type="range" min={range.min} max={range.max} value={window.end} aria-label="Window end"
          onChange={(e) => onWindow({ start: window.start, end: Math.max(Number(e.target.value), window.start) })} />
      </label>
      <div className="graph-time-bar"><div style={{ left: `${left}%`, width: `${width}%` }} /></div>
      <span>{formatEpochDateTime(window.start)}</span>
      <span>{formatEpochDateTime(window.end)}</span>
      {playback.isPlaying ? (
        <button type="button" className="btn btn-small" onClick={onPause}>Pause Animation</button>
      ) : (
        <button type="button" className="btn btn-primary btn-small" onClick={onPlay}>Play Animation</button>
      )}
      <label>
        Animation Speed
        <input type="range" min={0.5} max={3} step={0.5} value={playback.speed} onChange={(e) => onSpeed(Number(e.target.value))} />
        <span>{playback.speed}x</span>
      </label>
    </div>
  );
}

export function HighlightPanel({ criteria, usageTypes, onChange, onApply, onClear, message }: {
  criteria: HighlightCriteria;
  usageTypes: readonly string[];
  onChange: (c: HighlightCriteria) => void;
  onApply: () => void;
  onClear: () => void;
  message: string | null;
}) {
  const toggleType = (t: string) =>
    onChange({ ...criteria, usageTypes: criteria.usageTypes.includes(t) ? criteria.usageTypes.filter((x) => x !== t) : [...criteria.usageTypes, t] });
  return (
    <div className="graph-panel" data-panel="highlight">
      <input type="text" placeholder="Tower ID" aria-label="Tower ID" value={criteria.towerId} onChange={(e) => onChange({ ...criteria, towerId: e.target.value })} />
      <input type="number" placeholder="Min Dur (s)" aria-label="Min Dur (s)" value={shown(criteria.minEdgeDuration)}
        onChange={(e) => onChange({ ...criteria, minEdgeDuration: numberOrNull(e.target.value) })} />
      <input type="number" placeholder="Max Dur (s)" aria-label="Max Dur (s)" value={shown(criteria.maxEdgeDuration)}
        onChange={(e) => onChange({ ...criteria, maxEdgeDuration: numberOrNull(e.target.value) })} />
      <label><input type="checkbox" checked={criteria.commonAcrossFiles} onChange={(e) => onChange({ ...criteria, commonAcrossFiles: e.target.checked })} /> Common</label>
      {usageTypes.map((t) => (
        <label key={t}><input type="checkbox" checked={criteria.usageTypes.includes(t)} onChange={() => toggleType(t)} /> {t}</label>
      ))}
      <button type="button" className="btn btn-primary btn-small" onClick={onApply}>Apply</button>
      <button type="button" className="btn btn-small" onClick={onClear}>Clear</button>
      {message && <span className="graph-panel-message">{message}</span>}
    </div>
  );
}

export interface SavedFilter {
  name: string;
  filters: AdvancedCriteria;
}

export function AdvancedPanel({ criteria, onChange, onSearch, saved, onSave, onLoad, message }: {
  criteria: AdvancedCriteria;
  onChange: (c: AdvancedCriteria) => void;
  onSearch: () => void;
  saved: readonly SavedFilter[];
  onSave: () => void;
  onLoad: (f: SavedFilter) => void;
  message: string | null;
}) {
  const num = (key: 'minCallCount' | 'maxCallCount' | 'minDuration' | 'maxDuration', label: string) => (
    <input type="number" placeholder={label} aria-label={label} value={shown(criteria[key])}
      onChange={(e) => onChange({ ...criteria, [key]: numberOrNull(e.target.value) })} />
  );
  return (
    <div className="graph-panel" data-panel="advanced">
      <input type="text" placeholder="Node ID" aria-label="Node ID" value={criteria.nodeId} onChange={(e) => onChange({ ...criteria, nodeId: e.target.value })} />
      {num('minCallCount', 'Min Calls')}
      {num('maxCallCount', 'Max Calls')}
      {num('minDuration', 'Min Dur (s)')}
      {num('maxDuration', 'Max Dur (s)')}
      <label><input type="checkbox" checked={criteria.isHub} onChange={(e) => onChange({ ...criteria, isHub: e.target.checked })} /> Is Hub</label>
      <label><input type="checkbox" checked={criteria.isAParty} onChange={(e) => onChange({ ...criteria, isAParty: e.target.checked })} /> Is A-Party</label>
      <button type="button" className="btn btn-primary btn-small" onClick={onSearch}>Search</button>
      <button type="button" className="btn btn-small" onClick={onSave} title="Save filter">Save</button>
      {saved.length > 0 && (
        <span className="graph-saved-filters">
          Saved:
          {saved.map((f) => (
            <button key={f.name} type="button" className="btn btn-small" onClick={() => onLoad(f)}>{f.name}</button>
          ))}
        </span>
      )}
      {message && <span className="graph-panel-message">{message}</span>}
    </div>
  );
}

export function CommunitiesPanel({ communities }: { communities: readonly GraphCommunity[] }) {
  return (
    <div className="graph-panel graph-result-panel" data-panel="communities">
      <strong>Detected Communities ({communities.length})</strong>
      <ul>
        {communities.slice(0, 10).map((c) => (
          <li key={c.id}>
            <span className="graph-swatch-small" style={{ background: c.color }} /> Community {c.id} <span>{c.size} nodes</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

/** The ten highest values of a measure, highest first (equal values by id). */
export function topValues(values: Record<string, number>, count = 10): Array<[string, number]> {
  return Object.entries(values).sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1)).slice(0, count);
}

export function CentralityPanel({ metrics, labelOf }: { metrics: CentralityMetrics; labelOf?: (id: string) => string | undefined }) {
  const rows: Array<[string, Record<string, number>]> = [
    ['Betweenness', metrics.betweenness],
    ['Closeness', metrics.closeness],
    ['Eigenvector', metrics.eigenvector],
    ['Degree', metrics.degree],
  ];
  return (
    <div className="graph-panel graph-result-panel" data-panel="centrality">
      <strong>Centrality Metrics</strong>
      {rows.map(([name, values]) => (
        <div key={name} className="graph-centrality" data-measure={name}>
          <span className="graph-centrality-head">{name} <span className="muted">(top {Math.min(10, Object.keys(values).length)} of {Object.keys(values).length})</span></span>
          <ol>
            {topValues(values).map(([id, v]) => <li key={id}><span>{labelOf?.(id) ?? id}</span> <span>{v.toFixed(3)}</span></li>)}
          </ol>
        </div>
      ))}
    </div>
  );
}
