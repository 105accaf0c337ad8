// "Query Builder": AND/OR conditions over the filtered call records, named
// queries kept between runs, and the matching records as JSON.
import { useEffect, useRef, useState } from 'react';
import { downloadBlob } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { runSliced, useCDRContext, type CdrRecord } from '../cdr';
import { jsonPartsSteps } from './batchExport';
import {
  addCondition, changeField, conditionsComplete, fieldType, newQueryId, QUERY_FIELDS, QUERY_OPERATORS, queryResultSteps, readSavedQueries,
  removeCondition, writeSavedQueries, type QueryCondition, type SavedQuery,
} from './queryBuilder';
import { ProgressLine, ToolsNotice, ToolsSection, ToolsTable, type ToolsColumn } from './toolsKit';
import './tools.css';

const SHOWN = 100;
const na = (v: unknown) => (v === undefined || v === null || v === '' ? 'N/A' : String(v));
const RESULT_COLUMNS: ToolsColumn<CdrRecord>[] = [
  { label: 'Start Time', cell: (r) => r.START_DTTIME }, { label: 'A-Party', cell: (r) => r.APARTY }, { label: 'B-Party', cell: (r) => na(r.BPARTY) },
  { label: 'Duration', cell: (r) => r.CALL_DURATION }, { label: 'Usage Type', cell: (r) => na(r.USAGE_TYPE) },
];

function ConditionRow({ c, first, onChange, onRemove }: {
  c: QueryCondition; first: boolean; onChange: (patch: Partial<QueryCondition> | { field: string }) => void; onRemove: () => void;
}) {
  const type = fieldType(c.field);
  const inputType = type === 'number' ? 'number' : type === 'date' ? 'datetime-local' : 'text';
  return (
    <div className="tools-cond" data-testid="query-condition">
      {!first && (
        <select aria-label="Logic" value={c.logic ?? 'AND'} onChange={(e) => onChange({ logic: e.target.value as 'AND' | 'OR' })}>
          <option value="AND">AND</option><option value="OR">OR</option>
        </select>
      )}
      <select aria-label="Field" value={c.field} onChange={(e) => onChange({ field: e.target.value })}>
        <option value="">Select Field</option>
        {QUERY_FIELDS.map((f) => <option key={f.key} value={f.key}>{f.label}</option>)}
      </select>
      <select aria-label="Operator" value={c.operator} disabled={!c.field} onChange={(e) => onChange({ operator: e.target.value })}>
        {QUERY_OPERATORS[type].map((o) => <option key={o.value} value={o.value}>{o.label}</option>)}
      </select>
      <input aria-label="Value" type={inputType} placeholder="Value" value={c.value} disabled={!c.field} onChange={(e) => onChange({ value: e.target.value })} />
      {c.operator === 'between' && (
        <input aria-label="To" type={inputType} placeholder="To" value={c.value2 ?? ''} onChange={(e) => onChange({ value2: e.target.value })} />
      )}
      <button type="button" className="btn btn-small" title="Remove condition" aria-label="Remove condition" onClick={onRemove}>✕</button>
    </div>
  );
}

export function QueryBuilderView(_props: ViewProps) {
  const { globallyFilteredRecords: records, isLoading } = useCDRContext();
  const [conditions, setConditions] = useState<QueryCondition[]>([]);
  const [results, setResults] = useState<CdrRecord[] | null>(null);
  const [saved, setSaved] = useState<SavedQuery[]>(() => readSavedQueries());
  const [showSaved, setShowSaved] = useState(false);
  const [name, setName] = useState('');
  const [progress, setProgress] = useState<number | null>(null);
  const abort = useRef<AbortController | null>(null);
  useEffect(() => () => abort.current?.abort(), []);

  if (isLoading) return <LoadingSpinner message="Loading data..." />;

  const patch = (id: string, p: Partial<QueryCondition> | { field: string }) => {
    if ('field' in p && p.field !== undefined) setConditions((list) => changeField(list, id, p.field!));
    else setConditions((list) => list.map((c) => (c.id === id ? { ...c, ...p } : c)));
  };

  const execute = async () => {
    if (conditions.length === 0) {
      window.alert('Please add at least one condition');
      return;
    }
    abort.current?.abort();
    const controller = (abort.current = new AbortController());
    setProgress(0);
    try {
      setResults(await runSliced(queryResultSteps(records, conditions), { signal: controller.signal, onProgress: setProgress }));
    } catch (e) {
      if ((e as Error).name !== 'AbortError') console.error('Query failed:', e);
    } finally {
      if (abort.current === controller) setProgress(null);
    }
  };

  const save = () => {
    if (!name.trim()) return window.alert('Please provide a name for the query');
    if (conditions.length === 0) return window.alert('Please add conditions before saving');
    const next = [...saved, { id: newQueryId(), name: name.trim(), conditions: conditions.map((c) => ({ ...c })), createdAt: new Date().toISOString() }];
    writeSavedQueries(next);
    setSaved(next);
    setName('');
    window.alert('Query saved successfully!');
  };

  const load = (q: SavedQuery) => {
    setConditions(q.conditions.map((c) => ({ ...c })));
    setName('');
    setResults(null);
    const next = saved.map((s) => (s.id === q.id ? { ...s, lastUsed: new Date().toISOString() } : s));
    writeSavedQueries(next);
    setSaved(next);
  };

  const remove = (q: SavedQuery) => {
    if (!window.confirm('Are you sure you want to delete this saved query?')) return;
    const next = saved.filter((s) => s.id !== q.id);
    writeSavedQueries(next);
    setSaved(next);
  };

  const clearAll = () => {
    if (!window.confirm('Clear all conditions?')) return;
    setConditions([]);
    setResults(null);
  };

  const exportResults = async () => {
    if (!results || results.length === 0) return window.alert('No results to export');
    const parts: BlobPart[] = [];
    await runSliced(jsonPartsSteps(results, parts));
    downloadBlob(new Blob(parts, { type: 'application/json;charset=utf-8;' }), 'query_results.json');
  };

  return (
    <div className="tools-view" data-testid="query-builder-view">
      <div className="tools-section-head">
        <div>
          <h2>Advanced Query Builder</h2>
          <p className="muted">Create complex queries with AND/OR/NOT logic</p>
        </div>
        <div className="tools-actions">
          <button type="button" className="btn" onClick={() => setShowSaved((s) => !s)}>Saved Queries ({saved.length})</button>
          <button type="button" className="btn" onClick={() => void exportResults()}>Export Results</button>
        </div>
      </div>
      {showSaved && (
        <ToolsSection title="Saved Queries" testId="saved-queries">
          {saved.length === 0 ? <p className="muted">No saved queries yet</p> : saved.map((q) => (
            <div key={q.id} className="tools-section-head tools-cond">
              <div>
                <strong>{q.name}</strong>
                <div className="small muted">{q.conditions.length} condition(s) • Created: {new Date(q.createdAt).toLocaleDateString()}</div>
              </div>
              <div className="tools-actions">
                <button type="button" className="btn btn-small" title="Load Query" onClick={() => load(q)}>Load Query</button>
                <button type="button" className="btn btn-small" title="Delete Query" onClick={() => remove(q)}>Delete Query</button>
              </div>
            </div>
          ))}
        </ToolsSection>
      )}
      <section className="card tools-section">
        {conditions.length === 0 ? (
          <ToolsNotice className="tools-empty" title="No conditions added yet" text={'Click "Add Condition" to start building your query'} />
        ) : conditions.map((c, i) => (
          <ConditionRow key={c.id} c={c} first={i === 0} onChange={(p) => patch(c.id, p)} onRemove={() => setConditions((list) => removeCondition(list, c.id))} />
        ))}
        <div className="tools-actions" style={{ marginTop: '0.75rem' }}>
          <button type="button" className="btn" onClick={() => setConditions((list) => addCondition(list))}>Add Condition</button>
          <button type="button" className="btn btn-primary" disabled={conditions.length > 0 && !conditionsComplete(conditions)} onClick={() => void execute()}>Execute Query</button>
          <button type="button" className="btn" onClick={clearAll}>Clear All</button>
          {conditions.length > 0 && (
            <>
              <input aria-label="Query name" placeholder="Query name (to save)" value={name} onChange={(e) => setName(e.target.value)} />
              <button type="button" className="btn" disabled={!name} onClick={save}>Save Query</button>
            </>
          )}
        </div>
      </section>
      {progress !== null && <ProgressLine label="Running query..." fraction={progress} />}
      {results && (
        <ToolsSection testId="query-results" title={`Query Results: ${results.length} record(s) found`}
          actions={results.length > 0 && <button type="button" className="btn btn-small" onClick={() => void exportResults()}>Export</button>}>
          {results.length === 0 ? (
            <ToolsNotice className="tools-empty" title="No records match the query conditions" text="Try adjusting your conditions" />
          ) : (
            <>
              <ToolsTable rows={results.slice(0, SHOWN)} rowKey={(r) => r.id} columns={RESULT_COLUMNS} />
              {results.length > SHOWN && <p className="small muted">Showing first {SHOWN} of {results.length} results. Export to see all.</p>}
            </>
          )}
        </ToolsSection>
      )}
    </div>
  );
}
