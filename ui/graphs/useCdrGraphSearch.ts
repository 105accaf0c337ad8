// The call network's search tools: find by text, a directed path between two
// numbers, the advanced search with its saved filters. Found nodes are handed
// to `fitTo`, which selects them and brings them into view.
import { useState } from 'react';
import type { DrawnElements } from './cdrGraphElements';
import {
  emptyAdvancedCriteria, findDirectedPath, findNodeIds, findNodeMessage, matchAdvanced, type AdvancedCriteria, type PathResult,
} from './graphTools';
import type { SavedFilter } from './GraphToolPanels';

const nodesOf = (els: DrawnElements) => els.nodes.map((n) => n.data);
const edgesOf = (els: DrawnElements) => els.edges.map((e) => e.data);

export function useCdrGraphSearch(elements: DrawnElements, customNodeLabels: ReadonlyMap<string, string>, fitTo: (ids: string[]) => void) {
  const [findText, setFindText] = useState('');
  const [findMessage, setFindMessage] = useState<string | null>(null);
  const [path, setPath] = useState<PathResult | null>(null);
  const [pathMessage, setPathMessage] = useState<string | null>(null);
  const [advanced, setAdvanced] = useState<AdvancedCriteria>(emptyAdvancedCriteria);
  const [advancedMessage, setAdvancedMessage] = useState<string | null>(null);
  const [savedFilters, setSavedFilters] = useState<SavedFilter[]>([]);

  const onFind = () => {
    if (!findText.trim()) {
      setFindMessage(null);
      return;
    }
    const ids = findNodeIds(findText, nodesOf(elements), customNodeLabels);
    fitTo(ids);
    setFindMessage(findNodeMessage(findText, ids.length));
  };
  const onFindPath = (source: string, target: string) => {
    if (!source.trim() || !target.trim()) {
      setPathMessage('Source and Target nodes are required.');
      return;
    }
    setPath(null);
    const nodes = nodesOf(elements);
    const s = source.trim();
    const t = target.trim();
    if (!nodes.some((n) => n.id === s) || !nodes.some((n) => n.id === t)) {
      setPathMessage('Source or Target node not found in graph.');
      return;
    }
    const found = findDirectedPath(nodes, edgesOf(elements), s, t);
    if (found) {
      setPath(found);
      setPathMessage(`Path found with ${found.nodeIds.length + found.edgeIds.length} elements.`);
    } else {
      setPathMessage('No directed path found between Source and Target.');
    }
  };
  const onAdvancedSearch = () => {
    const ids = matchAdvanced(advanced, nodesOf(elements));
    fitTo(ids);
    setAdvancedMessage(ids.length > 0 ? `${ids.length} node(s) found.` : 'No nodes match the search criteria.');
  };
  const onSaveFilter = () => {
    const name = window.prompt('Enter filter name:')?.trim();
    if (!name) return;
    setSavedFilters((l) => [...l.filter((f) => f.name !== name), { name, filters: advanced }]);
    setAdvancedMessage(`Filter "${name}" saved.`);
    setTimeout(() => setAdvancedMessage(null), 2000);
  };

  return {
    findText, setFindText, findMessage, path, setPath, pathMessage, setPathMessage, advanced, setAdvanced, advancedMessage, setAdvancedMessage,
    savedFilters, onFind, onFindPath, onAdvancedSearch, onSaveFilter,
  };
}
