// The bKash statement records: a tab per selected file and the filters; the
// source file stands after the balance while the rows come from several files.
import { useMemo } from 'react';
import { useBkashContext } from './StatementContexts';
import { BkashFilterControls } from './StatementFilterPanels';
import { StatementRecordsGrid, type AnyFile } from './StatementRecordsGrid';
import { bkashField, bkashGridHeaders, bkashGridRank, bkashTitle, gridHeaders, orderColumns } from './statementGrid';
import { across, BKASH_RECORDS, fileExport, needsSource } from './statementGridMembers';
import { StatementSearchChips } from './StatementSearchChips';

export function BkashDataGrid() {
  const s = useBkashContext();
  const files = s.uploadedBkashFiles as unknown as AnyFile[];
  const sel = s.bkashFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const base = gridHeaders(files, sel, s.activeFileTabId, bkashGridHeaders.filter((h) => h !== 'fileName'))
      .filter((c) => bkashField(c) !== 'fileName');
    const cols = orderColumns(base, bkashGridRank);
    if (!needsSource(s.activeFileTabId, sel.length)) return cols;
    const at = cols.findIndex((c) => bkashField(c) === 'balance');
    return at < 0 ? [...cols, 'fileName'] : [...cols.slice(0, at + 1), 'fileName', ...cols.slice(at + 1)];
  }, [files, sel, s.activeFileTabId]);
  return (
    <StatementRecordsGrid testId="bkash-data-grid" files={files} rows={s.filteredBkashRecords} selectedIds={sel} activeId={s.activeFileTabId}
      setActiveId={s.setActiveFileTabId} isLoading={s.isLoading} error={s.error} tabsLabel="Select bKash File to View:"
      columns={columns} title={bkashTitle} {...BKASH_RECORDS}
      heading={(n, a, k) => `bKash Transactions (${n})${across(a, k)}`} exportName={fileExport('bkash_statement_export')} exportLabel="Export CSV"
      texts={{
        loading: 'Applying filters to bKash data...', noSelection: "Please select files in 'Filter by bKash Files' to view data.",
        noMatch: 'No bKash records match the current filters for the selected file(s).', noFiles: 'No bKash statement files uploaded yet.',
      }}
      filterPanel={<BkashFilterControls />} filterChips={<StatementSearchChips sources={['bkash']} />} />
  );
}
