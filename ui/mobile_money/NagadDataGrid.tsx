// The Nagad statement records: a tab per selected file, the file list and the filters.
import { useMemo } from 'react';
import { useNagadContext } from './StatementContexts';
import { NagadFilterControls } from './StatementFilterPanels';
import { StatementRecordsGrid, type AnyFile } from './StatementRecordsGrid';
import { gridHeaders, nagadDefaultHeaders, nagadGridRank, nagadTitle, orderColumns, SOURCE_COLUMN } from './statementGrid';
import { across, fileExport, NAGAD_RECORDS, needsSource } from './statementGridMembers';
import { StatementSearchChips } from './StatementSearchChips';

export function NagadDataGrid() {
  const s = useNagadContext();
  const files = s.uploadedNagadFiles as unknown as AnyFile[];
  const sel = s.nagadFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const cols = orderColumns(gridHeaders(files, sel, s.activeFileTabId, nagadDefaultHeaders), nagadGridRank);
    return needsSource(s.activeFileTabId, sel.length) ? [...cols, SOURCE_COLUMN] : cols;
  }, [files, sel, s.activeFileTabId]);
  return (
    <StatementRecordsGrid testId="nagad-data-grid" files={files} rows={s.filteredNagadRecords} selectedIds={sel} activeId={s.activeFileTabId}
      setActiveId={s.setActiveFileTabId} isLoading={s.isLoading} error={s.error} tabsLabel="Select Nagad File to View:"
      fileList={{ label: 'Uploaded Nagad Statement Files:', rename: s.updateNagadFileSourceName, remove: s.removeNagadFile }}
      columns={columns} title={nagadTitle} {...NAGAD_RECORDS}
      heading={(n, a, k) => `Nagad Statement Records (${n})${across(a, k)}`} exportName={fileExport('nagad_statement_export')} exportLabel="Export CSV"
      texts={{
        loading: 'Applying filters to Nagad data...', noSelection: "Please select files in 'Filter by Nagad Files' to view data.",
        noMatch: 'No Nagad records match the current filters for the selected file(s).', noFiles: 'No Nagad statement files uploaded yet.',
      }}
      filterPanel={<NagadFilterControls />} filterChips={<StatementSearchChips sources={['nagad']} />} />
  );
}
