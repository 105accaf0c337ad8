// The bKash transactions of the selected files in time order, with their source file.
import { useMemo } from 'react';
import { useBkashContext } from './StatementContexts';
import { BkashFilterControls } from './StatementFilterPanels';
import { StatementRecordsGrid, type AnyFile } from './StatementRecordsGrid';
import { bkashField, bkashTimelineColumns, bkashTimelineRank, orderColumns, SOURCE_COLUMN, splitCapitals } from './statementGrid';
import { BKASH_RECORDS } from './statementGridMembers';
import { StatementSearchChips } from './StatementSearchChips';

export function BkashTransactionTimeline() {
  const s = useBkashContext();
  const files = s.uploadedBkashFiles as unknown as AnyFile[];
  const sel = s.bkashFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const cols = orderColumns(bkashTimelineColumns(files, sel), bkashTimelineRank);
    return sel.length !== 1 && !cols.some((c) => bkashField(c) === 'fileName') ? [...cols, SOURCE_COLUMN] : cols;
  }, [files, sel]);
  return (
    <StatementRecordsGrid testId="bkash-timeline" files={files} rows={s.globallyFilteredBkashRecords} selectedIds={sel} activeId={null}
      isLoading={s.isLoading} error={s.error} columns={columns}
      title={(c) => (c === SOURCE_COLUMN ? c : splitCapitals(c))} {...BKASH_RECORDS}
      heading={(n, _a, k) => `bKash Transaction Timeline (${n})${k > 1 ? ` (Across ${k} files)` : ''}`}
      exportName={() => 'bkash_timeline_export.csv'} exportLabel="Export Timeline"
      texts={{
        loading: 'Loading bKash timeline...', noSelection: "Please select bKash files in 'Filter Controls' to view their timeline.",
        noMatch: 'No bKash transactions match the current filters for the selected file(s).',
        noFiles: "No bKash statement files uploaded yet. Please upload files in the 'bKash Data Grid' tab.",
      }}
      filterPanel={<BkashFilterControls />} filterChips={<StatementSearchChips sources={['bkash']} />} />
  );
}
