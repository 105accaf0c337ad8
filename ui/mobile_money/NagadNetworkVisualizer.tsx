// Nagad's account network: statement accounts in blue, the operator in amber.
import type { StylesheetJson } from 'cytoscape';
import { useMemo } from 'react';
import { useNagadContext } from './StatementContexts';
import { formatCompactAmount } from './graphLayout';
import { buildNagadGraph, nagadGraphElements, nodeDisplayName, statementAccountsOf, SYSTEM_NODE } from './statementGraphData';
import type { NagadRecord } from './statementRecords';
import { StatementNetworkView, type NetworkViewConfig } from './StatementNetworkView';

export const nagadGraphStyle: StylesheetJson = [
  {
    selector: 'node',
    style: {
      'background-color': 'data(color)', 'border-color': 'data(borderColor)', 'border-width': 2,
      width: 'data(size)', height: 'data(size)', label: 'data(label)', color: '#ffffff', 'font-size': 9,
      'text-wrap': 'wrap', 'text-max-width': '85px', 'text-valign': 'center', 'text-halign': 'center',
      'text-outline-color': 'data(borderColor)', 'text-outline-width': 1.5,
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
  { selector: 'node:selected', style: { 'border-width': 4.5, 'border-color': '#f59e0b' } },
  { selector: 'edge:selected', style: { width: 5, 'line-color': '#f59e0b', 'target-arrow-color': '#f59e0b' } },
  { selector: '.dimmed', style: { opacity: 0.25 } },
];

const typeOf = (r: NagadRecord) => r.TXN_TYPE;
const elements = nagadGraphElements;

function nodeTooltip(d: Record<string, unknown>, names: ReadonlyMap<string, string>) {
  const id = String(d.id);
  const kind = id === SYSTEM_NODE ? 'System Entity' : d.isStatementAccount ? 'Statement Account' : 'External Party';
  return [
    ['Account:', nodeDisplayName(id, names)], ['Type:', kind], ['Transactions:', String(d.transactionCount)],
    ['Net Flow:', formatCompactAmount(d.totalAmount)],
  ] as Array<readonly [string, string]>;
}

function edgeTooltip(d: Record<string, unknown>, names: ReadonlyMap<string, string>) {
  return [
    ['From:', nodeDisplayName(String(d.source), names)], ['To:', nodeDisplayName(String(d.target), names)],
    ['Txn Count:', String(d.callCount)], ['Total Amount:', formatCompactAmount(d.durationSum)],
    ['Types:', ((d.transactionTypes as string[] | undefined) ?? []).join(', ')],
  ] as Array<readonly [string, string]>;
}

export function NagadNetworkVisualizer() {
  const { uploadedNagadFiles, globallyFilteredNagadRecords, isLoading } = useNagadContext();
  const statementAccounts = useMemo(() => statementAccountsOf(uploadedNagadFiles), [uploadedNagadFiles]);
  const build = useMemo(
    () => (records: readonly NagadRecord[], ticked: readonly string[]) => buildNagadGraph(records, statementAccounts, ticked),
    [statementAccounts],
  );
  const config: NetworkViewConfig<NagadRecord> = {
    operator: 'nagad', title: 'Nagad Network Visualizer', records: globallyFilteredNagadRecords, fileCount: uploadedNagadFiles.length,
    isLoading, typeOf, build, elements, stylesheet: nagadGraphStyle, background: '#ECFDF5', fitMargin: 60, nodeTooltip, edgeTooltip,
    texts: {
      loading: 'Loading Nagad data for visualization...',
      noFiles: 'Please upload Nagad statement files to visualize the transaction network.',
      noRecords: 'No Nagad records match the current filters. Please adjust filters.',
      noNodes: 'No visualizable interactions in the current Nagad data (e.g., missing critical account numbers, amounts, or valid DR/CR types).',
    },
  };
  return <StatementNetworkView {...config} />;
}
