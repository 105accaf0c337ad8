// The Roket records as stored (no time or amount forms): a tab per selected
// file, the file list and the filters. It serves every Roket view id.
import { useMemo } from 'react';
import { useRoketContext } from './StatementContexts';
import { RoketFilterControls } from './StatementFilterPanels';
import { StatementRecordsGrid, type AnyFile } from './StatementRecordsGrid';
import { gridHeaders, orderColumns, roketField, roketGridHeaders, roketGridRank, type SortRules } from './statementGrid';
import { across, fileExport, needsSource } from './statementGridMembers';
import { StatementSearchChips } from './StatementSearchChips';

const noRules: SortRules = { timeFields: new Set(), numericFields: new Set(['rowindex', 'rowIndex']) };

export function RoketDataGrid() {
  const s = useRoketContext();
  const files = s.uploadedRoketFiles as unknown as AnyFile[];
  const sel = s.roketFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const cols = orderColumns(gridHeaders(files, sel, s.activeFileTabId, roketGridHeaders.filter((h) => h !== 'fileName')), roketGridRank)
      .filter((c) => c !== 'fileName');
    return needsSource(s.activeFileTabId, sel.length) ? [...cols, 'fileName'] : cols;
  }, [files, sel, s.activeFileTabId]);
  return (
    <StatementRecordsGrid testId="roket-data-grid" files={files} rows={s.filteredRoketRecords} selectedIds={sel} activeId={s.activeFileTabId}
      setActiveId={s.setActiveFileTabId} isLoading={s.isLoading} error={s.error} tabsLabel="Select Roket File to View:"
      fileList={{ label: 'Uploaded Roket Files:', rename: s.updateRoketFileSourceName, remove: s.removeRoketFile }}
      columns={columns} field={(c) => (c === 'fileName' ? 'fileName' : roketField(c))} title={(c) => c} rawCells
      cellRules={{ timeFields: new Set(), amountFields: new Set() }} sortRules={noRules}
      initialSort={{ field: 'rowIndex', dir: 'asc' }} directionOf={() => undefined}
      heading={(n, a, k) => `Roket Records (${n})${across(a, k)}`} exportName={fileExport('roket_data_export')} exportLabel="Export CSV"
      texts={{
        loading: 'Applying filters to Roket data...', noSelection: "Please select files in 'Filter by Roket Files' to view data.",
        noMatch: 'No Roket records match the current filters for the selected file(s).', noFiles: 'No Roket files uploaded yet.',
      }}
      filterPanel={<RoketFilterControls />} filterChips={<StatementSearchChips sources={['roket']} />} />
  );
}
