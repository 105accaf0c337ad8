// The filter panels the statement grids and timelines open. Each edits a
// working copy of its store's filter; the copy follows the store, "Apply
// Filters" writes it back and "Reset Filters" resets both.
import { useEffect, useId, useState } from 'react';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { useBkashContext, useNagadContext, useRoketContext } from './StatementContexts';
import type { StatementDateRange, StatementFilterState } from './statementRecords';
import './mobileMoney.css';

interface PanelProps {
  operator: 'Nagad' | 'bKash';
  idSuffix: string;
  filter: StatementFilterState;
  setFilter: (f: StatementFilterState) => void;
  files: readonly UploadedDataFile<unknown>[];
  types: string[];
  channels?: string[];
}

const amountText = (v: number | null | undefined) => (v === null || v === undefined ? '' : String(v));
const amountValue = (t: string): number | null => {
  if (t.trim() === '') return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
};

function toggle(list: readonly string[] | undefined, value: string, on: boolean): string[] {
  const base = (list ?? []).filter((v) => v !== value);
  return on ? [...base, value] : base;
}

function FileBoxes({ operator, files, selected, onChange }: {
  operator: string; files: readonly UploadedDataFile<unknown>[]; selected: readonly string[]; onChange: (ids: string[]) => void;
}) {
  if (files.length <= 1) return null;
  return (
    <fieldset className="mm-filter-group">
      <legend>Filter by {operator} Files</legend>
      {files.map((f) => (
        <label key={f.id}>
          <input type="checkbox" checked={selected.includes(f.id)} onChange={(e) => onChange(toggle(selected, f.id, e.target.checked))} />
          {f.sourceName || f.name}
        </label>
      ))}
    </fieldset>
  );
}

function StatementFilterPanel({ operator, idSuffix, filter, setFilter, files, types, channels }: PanelProps) {
  const [draft, setDraft] = useState(filter);
  useEffect(() => setDraft(filter), [filter]);
  const titleId = useId();
  const reset = (): StatementFilterState => ({
    searchTerm: '', selectedFileIds: files.map((f) => f.id), dateFrom: undefined, dateTo: undefined,
    txnTypes: [], drCrTypes: [], minTxnAmount: null, maxTxnAmount: null, ...(channels ? { channels: [] } : {}),
  });
  const drCr = draft.drCrTypes?.length === 1 ? draft.drCrTypes[0] : '';
  return (
    <section className="card mm-filter" aria-labelledby={titleId}>
      <h3 id={titleId}>{operator} Filter Controls</h3>
      <div className="mm-filter-fields">
        <label>Search Term
          <input id={`searchTerm${idSuffix}`} type="text" placeholder="TXN ID, Account, Status..." value={draft.searchTerm}
            onChange={(e) => setDraft({ ...draft, searchTerm: e.target.value })} />
        </label>
        <label>Date From
          <input id={`dateFrom${idSuffix}`} type="date" value={draft.dateFrom ?? ''} onChange={(e) => setDraft({ ...draft, dateFrom: e.target.value || undefined })} />
        </label>
        <label>Date To
          <input id={`dateTo${idSuffix}`} type="date" value={draft.dateTo ?? ''} onChange={(e) => setDraft({ ...draft, dateTo: e.target.value || undefined })} />
        </label>
        <fieldset className="mm-filter-amount">
          <legend>Transaction Amount</legend>
          <input type="number" placeholder="Min" aria-label="Min" value={amountText(draft.minTxnAmount)}
            onChange={(e) => setDraft({ ...draft, minTxnAmount: amountValue(e.target.value) })} />
          <input type="number" placeholder="Max" aria-label="Max" value={amountText(draft.maxTxnAmount)}
            onChange={(e) => setDraft({ ...draft, maxTxnAmount: amountValue(e.target.value) })} />
        </fieldset>
        <label>DR/CR Type
          <select id={`drCrTypes${idSuffix}`} value={drCr} onChange={(e) => setDraft({ ...draft, drCrTypes: e.target.value ? [e.target.value] : [] })}>
            <option value="">All Types</option>
            <option value="CREDIT">CREDIT</option>
            <option value="DEBIT">DEBIT</option>
          </select>
        </label>
      </div>
      {types.length > 0 && (
        <fieldset className="mm-filter-group">
          <legend>Transaction Types</legend>
          {types.map((t) => (
            <label key={t}>
              <input type="checkbox" checked={draft.txnTypes?.includes(t) ?? false} onChange={(e) => setDraft({ ...draft, txnTypes: toggle(draft.txnTypes, t, e.target.checked) })} />
              {t}
            </label>
          ))}
        </fieldset>
      )}
      {channels && channels.length > 0 && (
        <fieldset className="mm-filter-group">
          <legend>Channels</legend>
          {channels.map((c) => (
            <label key={c}>
              <input type="checkbox" checked={draft.channels?.includes(c) ?? false} onChange={(e) => setDraft({ ...draft, channels: toggle(draft.channels, c, e.target.checked) })} />
              {c}
            </label>
          ))}
        </fieldset>
      )}
      <FileBoxes operator={operator} files={files} selected={draft.selectedFileIds} onChange={(ids) => setDraft({ ...draft, selectedFileIds: ids })} />
      <div className="mm-filter-actions">
        <button type="button" className="btn btn-primary btn-small" onClick={() => setFilter(draft)}>Apply Filters</button>
        <button type="button" className="btn btn-small" onClick={() => {
          const r = reset();
          setDraft(r);
          setFilter(r);
        }}>Reset Filters</button>
      </div>
    </section>
  );
}

export function NagadFilterControls() {
  const { nagadFilterState, setNagadFilterState, uploadedNagadFiles, getUniqueNagadValues } = useNagadContext();
  return (
    <StatementFilterPanel operator="Nagad" idSuffix="Nagad" filter={nagadFilterState} setFilter={setNagadFilterState} files={uploadedNagadFiles}
      types={getUniqueNagadValues('TXN_TYPE')} channels={getUniqueNagadValues('CHANNEL')} />
  );
}

export function BkashFilterControls() {
  const { bkashFilterState, setBkashFilterState, uploadedBkashFiles, getUniqueBkashValues } = useBkashContext();
  return (
    <StatementFilterPanel operator="bKash" idSuffix="Bkash" filter={bkashFilterState} setFilter={setBkashFilterState} files={uploadedBkashFiles}
      types={getUniqueBkashValues('trxType')} />
  );
}

export function RoketFilterControls() {
  const { roketFilterState, setRoketFilterState, uploadedRoketFiles, roketDateRange } = useRoketContext();
  const [draft, setDraft] = useState(roketFilterState);
  useEffect(() => setDraft(roketFilterState), [roketFilterState]);
  const range: StatementDateRange | null = roketDateRange;
  const reset = (): StatementFilterState => ({ searchTerm: '', selectedFileIds: uploadedRoketFiles.map((f) => f.id), dateFrom: range?.min, dateTo: range?.max });
  return (
    <section className="card mm-filter" aria-label="Roket Filter Controls">
      <h3>Roket Filter Controls</h3>
      <div className="mm-filter-fields">
        <label>Search Term
          <input id="searchTermRoket" type="text" placeholder="Search Roket data..." value={draft.searchTerm} onChange={(e) => setDraft({ ...draft, searchTerm: e.target.value })} />
        </label>
        {range && (
          <>
            <label>তারিখ থেকে
              <input id="dateFromRoket" type="date" min={range.min} max={range.max} value={draft.dateFrom ?? ''} onChange={(e) => setDraft({ ...draft, dateFrom: e.target.value || undefined })} />
            </label>
            <label>তারিখ পর্যন্ত
              <input id="dateToRoket" type="date" min={range.min} max={range.max} value={draft.dateTo ?? ''} onChange={(e) => setDraft({ ...draft, dateTo: e.target.value || undefined })} />
            </label>
          </>
        )}
      </div>
      <FileBoxes operator="Roket" files={uploadedRoketFiles} selected={draft.selectedFileIds} onChange={(ids) => setDraft({ ...draft, selectedFileIds: ids })} />
      <div className="mm-filter-actions">
        <button type="button" className="btn btn-primary btn-small" onClick={() => setRoketFilterState(draft)}>Apply Filters</button>
        <button type="button" className="btn btn-small" onClick={() => {
          const r = reset();
          setDraft(r);
          setRoketFilterState(r);
        }}>Reset Filters</button>
      </div>
    </section>
  );
}
