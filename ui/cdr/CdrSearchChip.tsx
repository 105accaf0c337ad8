// The CDR search term, shown on the analysis views it narrows: a global-search
// match or a link sets it while the grid's filter controls are out of sight.
import { FilterChip } from '../base/FilterChip';
import { useCDRContext } from './CDRContext';

export function CdrSearchChip() {
  const { filterState, setFilterState } = useCDRContext();
  const term = filterState.searchTerm.trim();
  if (term === '') return null;
  return <FilterChip term={term} onClear={() => setFilterState((f) => ({ ...f, searchTerm: '' }))} />;
}
