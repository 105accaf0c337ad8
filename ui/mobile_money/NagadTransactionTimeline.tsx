// The Nagad transactions of the selected files in time order, with their source file.
import { useMemo } from 'react';
import { useNagadContext } from './StatementContexts';
import { NagadFilterControls } from './StatementFilterPanels';
import { StatementRecordsGrid, type AnyFile } from './StatementRecordsGrid';
import { exportBaseName, nagadTimelineColumns, nagadTimelineRank, nagadTitle, orderColumns, SOURCE_COLUMN } from './statementGrid';
import { NAGAD_RECORDS } from './statementGridMembers';
import { StatementSearchChips } from './StatementSearchChips';

export function NagadTransactionTimeline() {
  const s = useNagadContext();
  const files = s.uploadedNagadFiles as unknown as AnyFile[];
  const sel = s.nagadFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const cols = orderColumns(nagadTimelineColumns(files, sel), nagadTimelineRank);
    return sel.length !== 1 && !cols.includes(SOURCE_COLUMN) ? [...cols, SOURCE_COLUMN] : cols;
  }, [files, sel]);
  return (
    <StatementRecordsGrid testId="nagad-timeline" files={files} rows={s.globallyFilteredNagadRecords} selectedIds={sel} activeId={null}
      isLoading={s.isLoading} error={s.error} columns={columns} title={nagadTitle} {...NAGAD_RECORDS}
      heading={(n) => `Nagad Transaction Timeline (${n})`}
      exportName={(_a, selected) => (selected.length === 1 ? exportBaseName(selected[0].sourceName) : 'nagad_timeline_export') + '.csv'}
      exportLabel="Export Timeline"
      texts={{
        loading: 'Loading Nagad timeline...', noSelection: "Please select Nagad files in 'Filter Controls' to view their timeline.",
        noMatch: 'No Nagad transactions match the current filters for the selected file(s).',
        noFiles: "No Nagad statement files uploaded yet. Please upload files in the 'Nagad Data Grid' tab.",
      }}
      filterPanel={<NagadFilterControls />} filterChips={<StatementSearchChips sources={['nagad']} />} />
  );
}
