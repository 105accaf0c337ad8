// The Nagad account network: the statement network view with Nagad's
// colours, tooltips and texts (statement accounts blue, the operator amber).
import { useMemo } from 'react';
import { useNagadContext } from './StatementContexts';
import { formatCompactAmount } from './graphLayout';
import { buildNagadGraph, nagadGraphElements, nodeDisplayName, statementAccountsOf, SYSTEM_NODE } from './statementGraphData';
import type { NagadRecord } from './statementRecords';
import { edgeTooltip, nagadGraphLook, nagadGraphStyle, type Tooltip } from './statementNetworkLooks';
import { StatementNetworkView, type NetworkViewConfig } from './StatementNetworkView';

function nagadNodeTooltip(d: Record<string, unknown>, names: ReadonlyMap<string, string>): Tooltip {
  const id = String(d.id);
  const kind = id === SYSTEM_NODE ? 'System Entity' : d.isStatementAccount ? 'Statement Account' : 'External Party';
  return [
    ['Account:', nodeDisplayName(id, names)], ['Type:', kind], ['Transactions:', String(d.transactionCount)],
    ['Net Flow:', formatCompactAmount(d.totalAmount)],
  ];
}

const NAGAD_TEXTS = {
  loading: 'Loading Nagad data for visualization...',
  noFiles: 'Please upload Nagad statement files to visualize the transaction network.',
  noRecords: 'No Nagad records match the current filters. Please adjust filters.',
  noNodes: 'No visualizable interactions in the current Nagad data (e.g., missing critical account numbers, amounts, or valid DR/CR types).',
};
const nagadEdgeTooltip = edgeTooltip(false);

export function NagadNetworkVisualizer() {
  const { uploadedNagadFiles, globallyFilteredNagadRecords, isLoading } = useNagadContext();
  const statementAccounts = useMemo(() => statementAccountsOf(uploadedNagadFiles), [uploadedNagadFiles]);
  const build = useMemo(
    () => (records: readonly NagadRecord[], ticked: readonly string[]) => buildNagadGraph(records, statementAccounts, ticked),
    [statementAccounts],
  );
  const config: NetworkViewConfig<NagadRecord> = {
    operator: 'nagad', title: 'Nagad Network Visualizer', records: globallyFilteredNagadRecords, fileCount: uploadedNagadFiles.length,
    isLoading, typeOf: (r) => r.TXN_TYPE, build, elements: nagadGraphElements, stylesheet: nagadGraphStyle, look: nagadGraphLook, background: '#ECFDF5', fitMargin: 60,
    nodeTooltip: nagadNodeTooltip, edgeTooltip: nagadEdgeTooltip, texts: NAGAD_TEXTS,
  };
  return <StatementNetworkView {...config} />;
}
