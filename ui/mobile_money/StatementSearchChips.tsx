// The search term of a statement store, shown on every view whose figures it
// narrows: a global-search match or a link sets it, and the statement
// filter panel that holds it may be closed. Its button clears the term.
import { FilterChip } from '../base/FilterChip';
import { useBkashContext, useNagadContext, useRoketContext } from './StatementContexts';
import type { StatementFilterState } from './statementRecords';

export type StatementSource = 'nagad' | 'bkash' | 'roket';
const cleared = <F extends StatementFilterState>(f: F): F => ({ ...f, searchTerm: '' });

function Chip({ term, scope, onClear }: { term: string; scope?: string; onClear: () => void }) {
  return term.trim() === '' ? null : <FilterChip term={term.trim()} scope={scope} onClear={onClear} />;
}

// Each reads its own store only, so a view inside one store's provider can show its chip.
function NagadChip({ scope }: { scope?: string }) {
  const s = useNagadContext();
  return <Chip term={s.nagadFilterState.searchTerm} scope={scope} onClear={() => s.setNagadFilterState(cleared)} />;
}
function BkashChip({ scope }: { scope?: string }) {
  const s = useBkashContext();
  return <Chip term={s.bkashFilterState.searchTerm} scope={scope} onClear={() => s.setBkashFilterState(cleared)} />;
}
function RoketChip({ scope }: { scope?: string }) {
  const s = useRoketContext();
  return <Chip term={s.roketFilterState.searchTerm} scope={scope} onClear={() => s.setRoketFilterState(cleared)} />;
}

const CHIPS = { nagad: [NagadChip, 'Nagad'], bkash: [BkashChip, 'bKash'], roket: [RoketChip, 'Roket'] } as const;

/** A chip per store among `sources` whose search term is set; named by store where several stores are read. */
export function StatementSearchChips({ sources = ['nagad', 'bkash', 'roket'] }: { sources?: readonly StatementSource[] }) {
  return (
    <div className="filter-chips" data-testid="statement-search-chips">
      {sources.map((s) => {
        const [C, label] = CHIPS[s];
        return <C key={s} scope={sources.length > 1 ? label : undefined} />;
      })}
    </div>
  );
}
