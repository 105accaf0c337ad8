import { useEffect, useMemo, useRef, useState } from 'react';
import { Search } from 'lucide-react';
import { FrameModal } from '../base/FrameModal';
import { prepareSearchIndex, searchSources, type SearchHit, type SearchSource } from './globalSearch';
import { useFrameSources } from './useFrameSources';

const DEBOUNCE_MS = 300;

// Text search across the six record stores; results are for reading.
export function GlobalSearchDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void; currentView?: string }) {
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
  const [hits, setHits] = useState<SearchHit[] | null>(null);
  const [searching, setSearching] = useState(false);
  const run = useRef(0);
  const prep = useRef(0);

  // Opening starts afresh, and builds the search text while the user types.
  useEffect(() => {
    if (!isOpen) return;
    setQuery('');
    setHits(null);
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
      void searchSources(sources, query, { isCancelled: () => run.current !== token }).then((found) => {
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
              Found {hits.length} result{hits.length === 1 ? '' : 's'}
            </p>
            <ul className="global-search-list">
              {hits.map((h) => (
                <li key={`${h.source}-${h.index}`} className="global-search-hit">
                  <span className="badge global-search-source">{h.source}</span>
                  <span className="global-search-fields">
                    {h.fields.map(([k, v]) => (
                      <span key={k}>
                        <span className="muted">{k}:</span> {v}
                      </span>
                    ))}
                  </span>
                </li>
              ))}
            </ul>
          </>
        )}
      </div>
    </FrameModal>
  );
}
