// The Nagad and bKash account networks: one statement network view, each
// operator with its colours, tooltips and texts. Nagad draws statement
// accounts in blue and the operator in amber; bKash runs every transaction
// sender to receiver, edges coloured by service.
import type { StylesheetJson } from 'cytoscape';
import { useMemo } from 'react';
import { formatEpochDateTime } from '../base/dateUtils';
import { useBkashContext, useNagadContext } from './StatementContexts';
import { formatCompactAmount } from './graphLayout';
import {
  bkashGraphElements, buildBkashGraph, buildNagadGraph, nagadGraphElements, nodeDisplayName, statementAccountsOf, SYSTEM_NODE,
} from './statementGraphData';
import type { BkashRecord, NagadRecord } from './statementRecords';
import type { AccountLook } from './accountGraphRender';
import { StatementNetworkView, type NetworkViewConfig } from './StatementNetworkView';

type Tooltip = Array<readonly [string, string]>;

/** The network stylesheet; nodes take the operator's colours. */
function statementGraphStyle(node: { fill: string; border: string; outline: string; textWidth: string; selectedBorder: number }): StylesheetJson {
  return [
    {
      selector: 'node',
      style: {
        'background-color': node.fill, 'border-color': node.border, 'border-width': 2,
        width: 'data(size)', height: 'data(size)', label: 'data(label)', color: '#ffffff', 'font-size': 9,
        'text-wrap': 'wrap', 'text-max-width': node.textWidth, 'text-valign': 'center', 'text-halign': 'center',
        'text-outline-color': node.outline, 'text-outline-width': 1.5,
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
    { selector: 'node:selected', style: { 'border-width': node.selectedBorder, 'border-color': '#f59e0b' } },
    { selector: 'edge:selected', style: { width: 5, 'line-color': '#f59e0b', 'target-arrow-color': '#f59e0b' } },
    { selector: '.dimmed', style: { opacity: 0.25 } },
  ];
}

export const nagadGraphStyle = statementGraphStyle({
  fill: 'data(color)', border: 'data(borderColor)', outline: 'data(borderColor)', textWidth: '85px', selectedBorder: 4.5,
});
export const bkashGraphStyle = statementGraphStyle({
  fill: '#E2136E', border: '#C00A5B', outline: '#780c3a', textWidth: '90px', selectedBorder: 4,
});

/** The same colours for the WebGL drawing. */
export const nagadGraphLook: AccountLook = { nodeFill: { field: 'color' }, nodeBorder: { field: 'borderColor' }, edgeColour: { field: 'color' } };
export const bkashGraphLook: AccountLook = { nodeFill: '#E2136E', nodeBorder: '#C00A5B', edgeColour: { field: 'color' } };

/** An edge's tooltip: its ends, count, amount and types; bKash edges also their first and last times. */
function edgeTooltip(withTimes: boolean) {
  return (d: Record<string, unknown>, names: ReadonlyMap<string, string>): Tooltip => [
    ['From:', nodeDisplayName(String(d.source), names)], ['To:', nodeDisplayName(String(d.target), names)],
    ['Txn Count:', String(d.callCount)], ['Total Amount:', formatCompactAmount(d.durationSum)],
    ['Types:', ((d.transactionTypes as string[] | undefined) ?? []).join(', ')],
    ...(withTimes
      ? ([
        ['First:', d.firstTimestamp == null ? 'N/A' : formatEpochDateTime(d.firstTimestamp)],
        ['Last:', d.lastTimestamp == null ? 'N/A' : formatEpochDateTime(d.lastTimestamp)],
      ] as Tooltip)
      : []),
  ];
}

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
