// What of a drawn element's data shows on screen, as one text: an element is
// written to the graph again only when its signature changed, since every
// data write restyles it.
import type { DrawnEdgeData, DrawnNodeData } from './cdrGraphElements';

export function nodeSignature(d: DrawnNodeData): string {
  return [d.displayLabel, d.fill, d.border, d.borderWidth, d.size, d.icon, d.callCount, d.outgoingCalls, d.incomingCalls, d.totalDuration,
    d.firstSeenTimestamp, d.lastSeenTimestamp, d.isHub, d.imei, d.sourceNames.join(','), d.associatedTowers.length, d.communityId,
    d.communityColor, d.betweenness, d.closeness, d.eigenvector, d.degreeCentrality].join('|');
}

export function edgeSignature(d: DrawnEdgeData): string {
  return [d.color, d.selectedColor, d.width, d.callCount, d.durationSum, d.label, d.firstCallTimestamp, d.lastCallTimestamp,
    d.rawFileNamesForEdge.join(',')].join('|');
}
