// The bKash account network: the statement network view with bKash's
// colours, tooltips and texts (every transaction sender to receiver, edges
// coloured by service).
import { useBkashContext } from './StatementContexts';
import { formatCompactAmount } from './graphLayout';
import { bkashGraphElements, buildBkashGraph, nodeDisplayName } from './statementGraphData';
import type { BkashRecord } from './statementRecords';
import { bkashGraphLook, bkashGraphStyle, edgeTooltip, type Tooltip } from './statementNetworkLooks';
import { StatementNetworkView, type NetworkViewConfig } from './StatementNetworkView';

function bkashNodeTooltip(d: Record<string, unknown>, names: ReadonlyMap<string, string>): Tooltip {
  return [
    ['Account:', nodeDisplayName(String(d.id), names)], ['Transactions:', String(d.transactionCount)],
    ['Total Sent:', formatCompactAmount(d.totalSent)], ['Total Received:', formatCompactAmount(d.totalReceived)],
  ];
}

const BKASH_TEXTS = {
  loading: 'Loading bKash data for visualization...',
  noFiles: 'Please upload bKash statement files to visualize the transaction network.',
  noRecords: 'No bKash records match the current filters. Please adjust filters.',
  noNodes: 'No visualizable interactions in the current bKash data.',
};
const bkashEdgeTooltip = edgeTooltip(true);
const bkashBuild = (records: readonly BkashRecord[], ticked: readonly string[]) => buildBkashGraph(records, ticked);

export function BkashNetworkVisualizer() {
  const { uploadedBkashFiles, globallyFilteredBkashRecords, isLoading } = useBkashContext();
  const config: NetworkViewConfig<BkashRecord> = {
    operator: 'bkash', title: 'bKash Network Visualizer', records: globallyFilteredBkashRecords, fileCount: uploadedBkashFiles.length,
    isLoading, typeOf: (r) => r.trxType, build: bkashBuild, elements: bkashGraphElements, stylesheet: bkashGraphStyle, look: bkashGraphLook, background: '#FFF1F2', fitMargin: 50,
    nodeTooltip: bkashNodeTooltip, edgeTooltip: bkashEdgeTooltip, texts: BKASH_TEXTS,
  };
  return <StatementNetworkView {...config} />;
}
