// A filter that something other than the view's own controls set (a global
// search match, a link from another view), shown where it changes figures:
// "Filtered: <term>" and a button that clears it.
import { X } from 'lucide-react';
import './widgets.css';

export function FilterChip({ term, scope, onClear }: { term: string; scope?: string; onClear: () => void }) {
  return (
    <span className="filter-chip" data-filter-chip={scope ?? ''} role="status">
      <span>{`Filtered: ${term}`}</span>
      {scope && <span className="filter-chip-scope">{`(${scope})`}</span>}
      <button type="button" className="filter-chip-clear" aria-label={`Clear filter ${term}${scope ? ` (${scope})` : ''}`} title="Clear this filter" onClick={onClear}>
        <X size={12} aria-hidden="true" />
      </button>
    </span>
  );
}
