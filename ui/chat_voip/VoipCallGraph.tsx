// The VoIP call network: numbers as nodes, calls as edges, laid out as it
// settles, with hiding from a context menu.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Core, EventObject } from 'cytoscape';
import type { ViewProps } from '../base/viewTypes';
import { useVoIPContext } from './VoIPContext';
import { voipElements } from './voipViewsModel';
import './chatVoip.css';

const COSE = {
  name: 'cose',
  idealEdgeLength: () => 150,
  nodeOverlap: 20,
  nodeRepulsion: () => 450_000,
  edgeElasticity: () => 100,
  gravity: 80,
  numIter: 1000,
  componentSpacing: 100,
  padding: 50,
  fit: true,
  animate: true,
  animationDuration: 500,
};

interface Menu {
  x: number;
  y: number;
  target: 'node' | 'edge';
  id: string;
}

export function VoipCallGraph(_props: Partial<ViewProps>) {
  const { voipGraphData } = useVoIPContext();
  const box = useRef<HTMLDivElement>(null);
  const cy = useRef<Core | null>(null);
  const [tip, setTip] = useState<{ x: number; y: number; text: string } | null>(null);
  const [menu, setMenu] = useState<Menu | null>(null);
  const [selectedCount, setSelectedCount] = useState(0);
  const [hidden, setHidden] = useState(0);
  const [laying, setLaying] = useState(false);
  const elements = useMemo(() => voipElements(voipGraphData), [voipGraphData]);

  const runLayout = () => {
    const c = cy.current;
    if (!c) return;
    const nodes = c.nodes().length;
    // The animated layout runs a few iterations per frame, so the window keeps
    // answering while a large network settles; fewer per frame above 1,000.
    const layout = c.layout({ ...COSE, refresh: nodes > 1000 ? 4 : 20 } as never);
    setLaying(true);
    layout.one('layoutstop', () => setLaying(false));
    setTimeout(() => layout.run(), 0);
  };

  useEffect(() => {
    // A new network starts with nothing hidden or picked: the old counts name elements that are gone.
    setHidden(0);
    setSelectedCount(0);
    setMenu(null);
    setTip(null);
    if (!box.current || elements.length === 0) return;
    let disposed = false;
    void import('cytoscape').then(({ default: cytoscape }) => {
      if (disposed || !box.current) return;
      const c = cytoscape({
        container: box.current,
        elements,
        style: [
          {
            selector: 'node',
            style: {
              label: 'data(label)',
              'text-valign': 'bottom',
              'text-margin-y': 4,
              width: 'data(size)',
              height: 'data(size)',
              'background-color': '#6366f1',
              'border-width': 2,
              'border-color': '#4338ca',
              'font-size': 9,
            },
          },
          { selector: 'node:selected', style: { 'border-width': 4, 'border-color': '#f59e0b' } },
          {
            selector: 'edge',
            style: { width: 'data(width)', 'line-color': '#a78bfa', 'target-arrow-color': '#a78bfa', 'target-arrow-shape': 'triangle', 'curve-style': 'bezier' },
          },
          { selector: '.hidden', style: { display: 'none' } },
        ],
        selectionType: 'additive',
      });
      cy.current = c;
      c.on('mouseover', 'node', (e: EventObject) => {
        const p = e.renderedPosition ?? e.target.renderedPosition();
        setTip({ x: p.x + 12, y: p.y + 12, text: `Number: ${e.target.id()}\nCalls: ${e.target.data('callCount')}` });
      });
      c.on('mouseout', 'node', () => setTip(null));
      c.on('zoom pan', () => setTip(null));
      c.on('tap', (e: EventObject) => {
        if (e.target === c) {
          setTip(null);
          setMenu(null);
        }
        // A plain click selects one element; Ctrl or Cmd adds or removes.
        const oe = e.originalEvent as MouseEvent | undefined;
        if (e.target !== c && !(oe?.ctrlKey || oe?.metaKey)) {
          c.elements().not(e.target).unselect();
        }
      });
      c.on('select unselect', () => setSelectedCount(c.$(':selected').length));
      c.on('cxttap', 'node, edge', (e: EventObject) => {
        const p = e.renderedPosition ?? { x: 0, y: 0 };
        setMenu({ x: p.x, y: p.y, target: e.target.isNode() ? 'node' : 'edge', id: e.target.id() });
      });
      runLayout();
    });
    return () => {
      disposed = true;
      cy.current?.destroy();
      cy.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [elements]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setMenu(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const hide = (sel: 'one' | 'selected') => {
    const c = cy.current;
    if (!c || !menu) return;
    const target = sel === 'one' ? c.getElementById(menu.id) : c.$(':selected');
    target.addClass('hidden');
    target.filter('node').connectedEdges().addClass('hidden');
    setHidden(c.$('.hidden').length);
    setMenu(null);
  };
  const showAll = () => {
    cy.current?.elements().removeClass('hidden');
    setHidden(0);
  };

  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>VoIP Call Network</h2>
        {elements.length > 0 && (
          <>
            <button type="button" className="cv-btn" onClick={runLayout} disabled={laying}>
              Re-run Layout
            </button>
            <button type="button" className="cv-btn" onClick={() => cy.current?.fit(undefined, 50)}>
              Fit to View
            </button>
            {hidden > 0 && (
              <button type="button" className="cv-btn" onClick={showAll}>
                Show All
              </button>
            )}
            {laying && <span className="cv-muted">Laying out {voipGraphData.nodes.length} numbers...</span>}
          </>
        )}
      </header>
      {elements.length === 0 ? (
        <p className="cv-empty">No VoIP call data available to visualize the network.</p>
      ) : (
        <div className="cv-graph" data-testid="voip-graph">
          <div ref={box} style={{ position: 'absolute', inset: 0 }} onContextMenu={(e) => e.preventDefault()} />
          {tip && (
            <div className="cv-tooltip" style={{ left: tip.x, top: tip.y }}>
              {tip.text}
            </div>
          )}
          {menu && (
            <div className="cv-menu" style={{ left: menu.x, top: menu.y }} role="menu">
              <button type="button" role="menuitem" onClick={() => hide('one')}>
                {menu.target === 'node' ? 'Hide Node' : 'Hide Edge'}
              </button>
              {selectedCount > 1 && (
                <button type="button" role="menuitem" onClick={() => hide('selected')}>
                  Hide Selected ({selectedCount})
                </button>
              )}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
