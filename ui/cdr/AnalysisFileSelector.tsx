// The file selector of the CDR analysis views: choosing files here changes
// the store's selected files, so every CDR view follows.
import { useMemo, useState } from 'react';
import type { CdrFile } from './cdrFilters';

export interface AnalysisFileSelectorProps {
  files: readonly CdrFile[];
  selectedFileIds: readonly string[];
  onSelectionChange: (ids: string[]) => void;
  title?: string;
  showRecordCount?: boolean;
}

const label = (f: CdrFile) => f.sourceName || f.name;
const SEARCH_FROM = 6;

export function AnalysisFileSelector({
  files,
  selectedFileIds,
  onSelectionChange,
  title = 'Select Files for Analysis',
  showRecordCount = true,
}: AnalysisFileSelectorProps) {
  const [open, setOpen] = useState(true);
  const [search, setSearch] = useState('');
  const selected = useMemo(() => new Set(selectedFileIds), [selectedFileIds]);
  if (files.length === 0) return null;

  const term = files.length >= SEARCH_FROM ? search.trim().toLowerCase() : '';
  const listed = term ? files.filter((f) => f.name.toLowerCase().includes(term) || f.sourceName.toLowerCase().includes(term)) : files;
  const chosen = files.filter((f) => selected.has(f.id));
  const records = chosen.reduce((s, f) => s + f.records.length, 0);
  const listedSelected = listed.filter((f) => selected.has(f.id)).length;
  const allListed = listed.length > 0 && listedSelected === listed.length;

  const toggleAll = () => {
    if (allListed) {
      const drop = new Set(listed.map((f) => f.id));
      onSelectionChange(selectedFileIds.filter((id) => !drop.has(id)));
    } else {
      const next = [...selectedFileIds];
      for (const f of listed) if (!selected.has(f.id)) next.push(f.id);
      onSelectionChange(next);
    }
  };
  const toggle = (id: string) =>
    onSelectionChange(selected.has(id) ? selectedFileIds.filter((x) => x !== id) : [...selectedFileIds, id]);

  return (
    <section className="card cdrv-file-selector" data-file-selector="">
      <div className="cdrv-card-head">
        <button type="button" className="cdrv-expander" aria-expanded={open} onClick={() => setOpen(!open)}>
          <span aria-hidden="true">{open ? '▼' : '▶'}</span>
          <strong>{title}</strong>
          {chosen.length > 0 && (
            <span className="cdrv-muted">
              {`${chosen.length} of ${files.length} files selected`}
              {showRecordCount && records > 0 ? ` • ${records.toLocaleString('en-US')} records` : ''}
            </span>
          )}
        </button>
        {chosen.length > 0 && (
          <button type="button" className="btn btn-small" title="Clear selection" aria-label="Clear selection" onClick={() => onSelectionChange([])}>
            ✕
          </button>
        )}
      </div>
      {open && (
        <div className="cdrv-sub">
          {files.length >= SEARCH_FROM && (
            <div className="cdrv-search">
              <input type="search" placeholder="Search files..." value={search} onChange={(e) => setSearch(e.target.value)} />
            </div>
          )}
          <div className="cdrv-actions" style={{ margin: '0.5rem 0' }}>
            <button type="button" className="btn btn-small" onClick={toggleAll} disabled={listed.length === 0}>
              {allListed ? 'Deselect All' : 'Select All'}
            </button>
            {listedSelected > 0 && !allListed && <span className="cdrv-muted">{`${listedSelected} selected`}</span>}
          </div>
          {listed.length === 0 ? (
            <p className="cdrv-muted">{`No files found matching "${search}"`}</p>
          ) : (
            <div className="cdrv-file-checks">
              {listed.map((f) => (
                <label key={f.id} className="cdrv-file-check">
                  <input type="checkbox" checked={selected.has(f.id)} onChange={() => toggle(f.id)} />
                  <span>{label(f)}</span>
                  {showRecordCount && f.records.length > 0 && <span className="cdrv-muted">{`${f.records.length} records`}</span>}
                </label>
              ))}
            </div>
          )}
          {chosen.length > 0 && (
            <div className="cdrv-muted" style={{ marginTop: '0.5rem' }}>
              Selected files: <strong>{`${chosen.length} / ${files.length}`}</strong>
            </div>
          )}
        </div>
      )}
    </section>
  );
}
