import { describe, expect, it } from 'vitest';
import {
  emptyAdvancedCriteria, emptyHighlightCriteria, evaluateHighlight, findDirectedPath, findNodeIds, findNodeMessage, matchAdvanced,
  neighbourhoodOf, playbackInterval, playbackWindow, tooltipDuration, tooltipPosition,
} from './graphTools';

const nodes = [
  { id: '8801711', label: '8801711\nO:2 | I:0', callCount: 30, totalDuration: 600, isHub: true, isAPartyNode: true, fileIds: ['f1', 'f2'], associatedTowers: ['1200-14845'] },
  { id: '8801819', label: '8801819', callCount: 5, totalDuration: 100, isHub: false, isAPartyNode: false, fileIds: ['f1'], associatedTowers: [] },
  { id: '8801713', label: '8801713', callCount: 12, totalDuration: 30, isHub: true, isAPartyNode: false, fileIds: ['f2'], associatedTowers: ['1200-14845'] },
  { id: '8801911', label: '8801911', callCount: 1, totalDuration: 0, isHub: false, isAPartyNode: false, fileIds: ['f2'], associatedTowers: [] },
];
const edges = [
  { id: 'e1', source: '8801711', target: '8801819', usageType: 'MOC', durationSum: 400 },
  { id: 'e2', source: '8801819', target: '8801713', usageType: 'MOC', durationSum: 50 },
  { id: 'e3', source: '8801713', target: '8801911', usageType: 'SMSMO', durationSum: 0 },
  { id: 'e4', source: '8801711', target: '8801713', usageType: 'MTC', durationSum: 120 },
];

describe('find and directed path', () => {
  it('finds by id, label or custom label, case-blind', () => {
    expect(findNodeIds(' 1819 ', nodes, new Map())).toEqual(['8801819']);
    expect(findNodeIds('boss', nodes, new Map([['8801713', 'The BOSS']]))).toEqual(['8801713']);
    expect(findNodeIds('', nodes, new Map())).toEqual([]);
    expect(findNodeMessage('x', 0)).toBe('Node "x" not found.');
    expect(findNodeMessage('88', 4)).toBe('4 node(s) found.');
  });

  it('takes the fewest edges along edge direction and nothing against it', () => {
    expect(findDirectedPath(nodes, edges, '8801711', '8801911')).toEqual({ nodeIds: ['8801711', '8801713', '8801911'], edgeIds: ['e4', 'e3'] });
    // The B-party cannot reach back to the A-party that called it.
    expect(findDirectedPath(nodes, edges, '8801819', '8801711')).toBeNull();
    expect(findDirectedPath(nodes, edges, '8801711', 'missing')).toBeNull();
  });
});

describe('highlight and advanced search', () => {
  it('counts each criterion on its own and adds the ends of matched edges', () => {
    const both = evaluateHighlight({ ...emptyHighlightCriteria(), minEdgeDuration: 60, maxEdgeDuration: 300 }, nodes, edges, ['f1', 'f2']);
    expect([...both.edgeIds]).toEqual(['e1', 'e2', 'e3', 'e4']);
    const tower = evaluateHighlight({ ...emptyHighlightCriteria(), towerId: ' 1200-14845 ' }, nodes, edges, ['f1']);
    expect([...tower.nodeIds]).toEqual(['8801711', '8801713']);
    expect(tower.message).toBe('2 node(s) and 0 edge(s) highlighted.');
    const sms = evaluateHighlight({ ...emptyHighlightCriteria(), usageTypes: ['SMSMO'] }, nodes, edges, ['f1']);
    expect([...sms.nodeIds].sort()).toEqual(['8801713', '8801911']);
  });

  it('marks with "Common" the nodes present in every analysed file (all of them with one file)', () => {
    const common = (files: string[]) => [...evaluateHighlight({ ...emptyHighlightCriteria(), commonAcrossFiles: true }, nodes, [], files).nodeIds];
    expect(common(['f1', 'f2'])).toEqual(['8801711']);
    expect(common(['f2'])).toEqual(['8801711', '8801713', '8801911']);
  });

  it('says when criteria match nothing and says nothing without criteria', () => {
    expect(evaluateHighlight({ ...emptyHighlightCriteria(), towerId: 'none' }, nodes, edges, []).message).toBe('No elements match the current highlight criteria.');
    expect(evaluateHighlight(emptyHighlightCriteria(), nodes, edges, []).message).toBeNull();
  });

  it('searches with every given criterion at once', () => {
    expect(matchAdvanced({ ...emptyAdvancedCriteria(), minCallCount: 5, isHub: true }, nodes)).toEqual(['8801711', '8801713']);
    expect(matchAdvanced({ ...emptyAdvancedCriteria(), nodeId: '1819', maxDuration: 100 }, nodes)).toEqual(['8801819']);
    expect(matchAdvanced({ ...emptyAdvancedCriteria(), isAParty: true }, nodes)).toEqual(['8801711']);
  });
});

describe('playback, neighbourhood and tool tips', () => {
  it('moves the window end by a fiftieth per step', () => {
    const w = { start: 0, end: 1_000_000 };
    expect(playbackWindow(w, 1)).toEqual({ start: 0, end: 20_000 });
    expect(playbackWindow(w, 50)).toEqual(w);
    expect(playbackInterval(2)).toBe(50);
  });

  it('focuses a node with its neighbours in both directions', () => {
    expect([...neighbourhoodOf('8801713', edges)].sort()).toEqual(['8801711', '8801713', '8801819', '8801911']);
  });

  it('writes durations with hours, minutes and seconds as the tool tips do', () => {
    expect([0, 5, 65, 3605, 3725, undefined].map(tooltipDuration)).toEqual(['0s', '5s', '1m 5s', '1h 0m 5s', '1h 2m 5s', '0s']);
  });

  it('keeps the tool tip inside the graph area', () => {
    const area = { width: 1000, height: 700 };
    expect(tooltipPosition({ x: 100, y: 100 }, area)).toEqual({ x: 120, y: 120 });
    expect(tooltipPosition({ x: 900, y: 600 }, area)).toEqual({ x: 520, y: 300 });
    expect(tooltipPosition({ x: 200, y: 200 }, { width: 300, height: 300 })).toEqual({ x: 10, y: 10 });
  });
});
