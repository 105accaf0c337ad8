// What the Nagad and bKash account networks share: the stylesheet and
// WebGL look of each operator's colours and the edge tooltip. Nagad draws
// statement accounts in blue and the operator in amber; bKash runs every
// transaction sender to receiver, edges coloured by service.
import type { StylesheetJson } from 'cytoscape';
import { formatEpochDateTime } from '../base/dateUtils';
import { formatCompactAmount } from './graphLayout';
import { nodeDisplayName } from './statementGraphData';
import type { AccountLook } from './accountGraphRender';

export type Tooltip = Array<readonly [string, string]>;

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
export function edgeTooltip(withTimes: boolean) {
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
