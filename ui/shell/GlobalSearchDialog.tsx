import { useEffect, useMemo, useRef, useState } from 'react';
import { Search } from 'lucide-react';
import { FrameModal } from '../base/FrameModal';
import { displayValue, highlightParts, prepareSearchIndex, searchSourcesGrouped, type SearchGroup, type SearchHit, type SearchSource } from './globalSearch';
import { useOpenSearchHit } from './openSearchHit';
import { searchFieldTitle } from './searchFieldTitles';
import { useFrameSources } from './useFrameSources';

const DEBOUNCE_MS = 300;
const total = (groups: readonly SearchGroup[]) => groups.reduce((n, g) => n + g.count, 0);

/** The matched field of a hit: its name, and its value as the grids show it with the query marked. */
function HitField({ hit, query }: { hit: SearchHit; query: string }) {
  const shown = displayValue(hit.value, hit.field);
  const parts = highlightParts(shown, query);
  // Two other fields of the record tell its matches apart (the same number in every row of a file).
  const context = hit.fields.filter(([k]) => k !== hit.field).slice(0, 2);
  return (
    <span className="global-search-fields">
      <span><span className="muted">{searchFieldTitle(hit.source, hit.field)}:</span>{' '}{parts ? <>{parts[0]}<mark>{parts[1]}</mark>{parts[2]}</> : shown}</span>
      {context.map(([k, v]) => <span key={k} className="global-search-context"><span className="muted">{searchFieldTitle(hit.source, k)}:</span> {displayValue(v, k)}</span>)}
    </span>
  );
}

// Text search across the six record stores: matches grouped per source with
// their counts; a click opens the record's source grid at it.
export function GlobalSearchDialog({ isOpen, onClose, navigateToView }: {
  isOpen: boolean; onClose: () => void; currentView?: string; navigateToView?: (viewId: string) => void;
}) {
  const openHit = useOpenSearchHit(navigateToView);
  const s = useFrameSources();
  const sources: SearchSource[] = useMemo(
    () => [
      { label: 'CDR', records: s.cdr.records },
      { label: 'SMS', records: s.sms.records },
      { label: 'IPDR', records: s.ipdr.records },
      { label: 'LAC', records: s.lac.records },
      { label: 'Nagad', records: s.nagad.records },
      { label: 'bKash', records: s.bkash.records },
    ],
    [s],
  );
  const [query, setQuery] = useState('');
  const [hits, setHits] = useState<SearchGroup[] | null>(null);
  const [searching, setSearching] = useState(false);
  const run = useRef(0);
  const prep = useRef(0);

  // Opening starts afresh; what the user typed stays when a store changes meanwhile.
  useEffect(() => {
    if (!isOpen) return;
    setQuery('');
    setHits(null);
  }, [isOpen]);

  // Builds the search text while the user types, again when the records change.
  useEffect(() => {
    if (!isOpen) return;
    const token = ++prep.current;
    void prepareSearchIndex(sources, { isCancelled: () => prep.current !== token });
    return () => {
      prep.current++;
      run.current++;
    };
  }, [isOpen, sources]);

  useEffect(() => {
    if (!isOpen) return;
    const token = ++run.current;
    const timer = setTimeout(() => {
      if (query.trim() === '') {
        setHits(null);
        setSearching(false);
        return;
      }
      setSearching(true);
      void searchSourcesGrouped(sources, query, { isCancelled: () => run.current !== token }).then((found) => {
        if (found === null || run.current !== token) return;
        setHits(found);
        setSearching(false);
      });
    }, DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [isOpen, query, sources]);

  if (!isOpen) return null;
  const trimmed = query.trim();
  return (
    <FrameModal title="Global Search" onClose={onClose} wide>
      <div className="global-search-field">
        <Search size={18} aria-hidden="true" />
        <input
          type="search"
          autoFocus
          aria-label="Search across all data sources"
          placeholder="Search across all data sources..."
          value={query}
          onChange={(e) => setQuery(e.target.value)}
        />
      </div>
      <div className="global-search-results" aria-live="polite" aria-busy={searching}>
        {trimmed === '' ? (
          <p className="muted global-search-empty">Start typing to search across all data sources</p>
        ) : hits === null ? (
          <p className="muted global-search-empty">Searching...</p>
        ) : hits.length === 0 ? (
          <p className="muted global-search-empty">{searching ? 'Searching...' : 'No results found'}</p>
        ) : (
          <>
            <p className="global-search-count">
              Found {total(hits).toLocaleString()} result{total(hits) === 1 ? '' : 's'}
            </p>
            <div className="global-search-list">
              {hits.map((g) => (
                <section key={g.source} className="global-search-group" aria-label={`${g.source} results`}>
                  <h3 className="global-search-group-head">
                    {g.source} <span className="muted">({g.count.toLocaleString()}{g.count > g.hits.length ? `, first ${g.hits.length} shown` : ''})</span>
                  </h3>
                  <ul>
                    {g.hits.map((h) => (
                      <li key={h.index}>
                        <button type="button" className="global-search-hit" title={`Open in the ${h.source} grid`}
                          onClick={() => { openHit(h, query.trim()); onClose(); }}>
                          <span className="badge global-search-source">{h.source}</span>
                          <HitField hit={h} query={query} />
                        </button>
                      </li>
                    ))}
                  </ul>
                </section>
              ))}
            </div>
          </>
        )}
      </div>
    </FrameModal>
  );
}
