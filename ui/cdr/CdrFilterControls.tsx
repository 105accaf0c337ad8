// The filter panel of the CDR data grid: date presets, search, dates,
// duration, usage and network types and files; a draft until applied.
import { useEffect, useMemo, useState } from 'react';
import { useCDRContext } from './CDRContext';
import { freshCdrFilterState, type CdrFilterState } from './cdrFilters';
import { datePresets, fileLabel } from './cdrGridModel';
import './cdrDataView.css';

export function CdrFilterControls() {
  const { filterState, setFilterState, getUniqueValues, uploadedFiles } = useCDRContext();
  const [draft, setDraft] = useState<CdrFilterState>(filterState);
  useEffect(() => setDraft(filterState), [filterState]);
  const presets = useMemo(() => datePresets(new Date()), []);
  const usageTypes = useMemo(() => getUniqueValues('USAGE_TYPE'), [getUniqueValues]);
  const networkTypes = useMemo(() => getUniqueValues('NETWORK_TYPE'), [getUniqueValues]);

  const toggle = (key: 'usageTypes' | 'networkTypes' | 'selectedFileIds', value: string) =>
    setDraft((d) => ({
      ...d,
      [key]: d[key].includes(value) ? d[key].filter((v) => v !== value) : [...d[key], value],
    }));
  const numberOrNull = (text: string) => (text.trim() === '' || Number.isNaN(Number(text)) ? null : Number(text));

  const durationInput = (key: 'minDuration' | 'maxDuration', label: string) => (
    <input
      type="number"
      placeholder={label}
      aria-label={label}
      value={draft[key] ?? ''}
      onChange={(e) => setDraft({ ...draft, [key]: numberOrNull(e.target.value) })}
    />
  );

  const checkList = (title: string, key: 'usageTypes' | 'networkTypes', values: string[]) =>
    values.length > 0 && (
      <fieldset className="cdr-filter-group">
        <legend>{title}</legend>
        <div className="cdr-checks">
          {values.map((v) => (
            <label key={v}>
              <input type="checkbox" checked={draft[key].includes(v)} onChange={() => toggle(key, v)} /> {v === '' ? '(empty)' : v}
            </label>
          ))}
        </div>
      </fieldset>
    );

  return (
    <section className="cdr-filter-controls card" aria-label="Filter Controls">
      <h3>Filter Controls</h3>
      <div className="cdr-filter-group">
        <div className="cdr-filter-label">Quick Date Filters</div>
        <div className="cdr-presets">
          {presets.map((p) => (
            <button
              key={p.label}
              type="button"
              className={draft.dateFrom === p.from && draft.dateTo === p.to ? 'btn btn-small btn-primary' : 'btn btn-small'}
              onClick={() => {
                const next = { ...draft, dateFrom: p.from, dateTo: p.to };
                setDraft(next);
                setFilterState(next);
              }}
            >
              {p.label}
            </button>
          ))}
        </div>
      </div>
      <div className="cdr-filter-fields">
        <label>
          Search Term
          <input
            type="text"
            placeholder="APARTY, BPARTY, Address etc."
            value={draft.searchTerm}
            onChange={(e) => setDraft({ ...draft, searchTerm: e.target.value })}
          />
        </label>
        <label>
          Date From
          <input type="date" value={draft.dateFrom} onChange={(e) => setDraft({ ...draft, dateFrom: e.target.value })} />
        </label>
        <label>
          Date To
          <input type="date" value={draft.dateTo} onChange={(e) => setDraft({ ...draft, dateTo: e.target.value })} />
        </label>
        <fieldset className="cdr-duration">
          <legend>Call Duration (seconds)</legend>
          {durationInput('minDuration', 'Min')}
          {durationInput('maxDuration', 'Max')}
        </fieldset>
      </div>
      {checkList('Usage Types', 'usageTypes', usageTypes)}
      {checkList('Network Types', 'networkTypes', networkTypes)}
      {uploadedFiles.length > 1 && (
        <fieldset className="cdr-filter-group">
          <legend>Filter by Files</legend>
          <div className="cdr-checks">
            {uploadedFiles.map((f) => (
              <label key={f.id}>
                <input type="checkbox" checked={draft.selectedFileIds.includes(f.id)} onChange={() => toggle('selectedFileIds', f.id)} />{' '}
                {fileLabel(f)}
              </label>
            ))}
          </div>
        </fieldset>
      )}
      <div className="cdr-filter-actions">
        <button type="button" className="btn btn-primary" onClick={() => setFilterState(draft)}>
          Apply Filters
        </button>
        <button
          type="button"
          className="btn"
          onClick={() => {
            const reset = { ...freshCdrFilterState(), selectedFileIds: uploadedFiles.map((f) => f.id) };
            setDraft(reset);
            setFilterState(reset);
          }}
        >
          Reset Filters
        </button>
      </div>
    </section>
  );
}
