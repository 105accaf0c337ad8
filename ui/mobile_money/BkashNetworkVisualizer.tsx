// bKash's account network: every transaction runs sender to receiver, edges coloured by service.
import type { StylesheetJson } from 'cytoscape';
import { formatEpochDateTime } from '../base/dateUtils';
import { useBkashContext } from './StatementContexts';
import { formatCompactAmount } from './graphLayout';
import { bkashGraphElements, buildBkashGraph, nodeDisplayName } from './statementGraphData';
import type { BkashRecord } from './statementRecords';
import { StatementNetworkView, type NetworkViewConfig } from './StatementNetworkView';

export const bkashGraphStyle: StylesheetJson = [
  {
    selector: 'node',
    style: {
      'background-color': '#E2136E', 'border-color': '#C00A5B', 'border-width': 2,
      width: 'data(size)', height: 'data(size)', label: 'data(label)', color: '#ffffff', 'font-size': 9,
      'text-wrap': 'wrap', 'text-max-width': '90px', 'text-valign': 'center', 'text-halign': 'center',
      'text-outline-color': '#780c3a', 'text-outline-width': 1.5,
    },
  },
  {
    selector: 'edge',
    style: {
      width: 'data(width)', 'line-color': 'data(color)', 'target-arrow-color': 'data(color)', 'target-arrow-shape': 'triangle',
      'curve-style': 'bezier', label: 'data(label)', 'font-size': 8, 'text-wrap': 'wrap', 'text-rotation': 'autorotate',
      'text-background-color': '#ffffff', 'text-background-opacity': 0.85, 'text-background-padding': '2px', color: '#1f2937',
    },
  },
  { selector: 'node:selected', style: { 'border-width': 4, 'border-color': '#f59e0b' } },
  { selector: 'edge:selected', style: { width: 5, 'line-color': '#f59e0b', 'target-arrow-color': '#f59e0b' } },
  { selector: '.dimmed', style: { opacity: 0.25 } },
];

const typeOf = (r: BkashRecord) => r.trxType;
const build = (records: readonly BkashRecord[], ticked: readonly string[]) => buildBkashGraph(records, ticked);
const elements = bkashGraphElements;

function nodeTooltip(d: Record<string, unknown>, names: ReadonlyMap<string, string>) {
  return [
    ['Account:', nodeDisplayName(String(d.id), names)], ['Transactions:', String(d.transactionCount)],
    ['Total Sent:', formatCompactAmount(d.totalSent)], ['Total Received:', formatCompactAmount(d.totalReceived)],
  ] as Array<readonly [string, string]>;
}

function edgeTooltip(d: Record<string, unknown>, names: ReadonlyMap<string, string>) {
  return [
    ['From:', nodeDisplayName(String(d.source), names)], ['To:', nodeDisplayName(String(d.target), names)],
    ['Txn Count:', String(d.callCount)], ['Total Amount:', formatCompactAmount(d.durationSum)],
    ['Types:', ((d.transactionTypes as string[] | undefined) ?? []).join(', ')],
    ['First:', d.firstTimestamp == null ? 'N/A' : formatEpochDateTime(d.firstTimestamp)],
    ['Last:', d.lastTimestamp == null ? 'N/A' : formatEpochDateTime(d.lastTimestamp)],
  ] as Array<readonly [string, string]>;
}

export function BkashNetworkVisualizer() {
  const { uploadedBkashFiles, globallyFilteredBkashRecords, isLoading } = useBkashContext();
  const config: NetworkViewConfig<BkashRecord> = {
    operator: 'bkash', title: 'bKash Network Visualizer', records: globallyFilteredBkashRecords, fileCount: uploadedBkashFiles.length,
    isLoading, typeOf, build, elements, stylesheet: bkashGraphStyle, background: '#FFF1F2', fitMargin: 50, nodeTooltip, edgeTooltip,
    texts: {
      loading: 'Loading bKash data for visualization...',
      noFiles: 'Please upload bKash statement files to visualize the transaction network.',
      noRecords: 'No bKash records match the current filters. Please adjust filters.',
      noNodes: 'No visualizable interactions in the current bKash data.',
    },
  };
  return <StatementNetworkView {...config} />;
}
