// The call network's layouts: the library's own, the radial one computed
// here, and the force-directed one on a worker for a large graph (ForceAtlas2,
// drawn as it settles). A settled
// layout's positions go to the CDR store in one write; a newer layout stops
// the running one.
import { useCallback, useRef, useState, type RefObject } from 'react';
import type { Core, LayoutOptions, NodeSingular } from 'cytoscape';
import { layoutOptions, radialPositions, type Position } from './graphLayouts';
import { layoutOnWorker, type RunningLayout } from './layoutOnWorker';
import { layoutOnWorkerFor } from './graphLimits';
import type { CdrGraphSource } from './useCdrGraphSource';
import { isLive, positionsOf } from './useCytoscape';

/** Above this many nodes layouts jump to their result instead of animating every node. */
const ANIMATED_LAYOUT_NODES = 1500;

export function useCdrGraphLayout(srcRef: RefObject<CdrGraphSource>) {
  /** Set once any layout ran: later rebuilds keep positions unless the node count changes. */
  const layoutRan = useRef(false);
  const running = useRef<{ stop: () => void } | null>(null);
  /** What the worker is laying out, for the status line; null when no worker layout runs. */
  const [busyLayout, setBusyLayout] = useState<string | null>(null);
  const storePositions = useCallback((cy: Core) => srcRef.current.setNodePositions(positionsOf(cy)), []);

  const stopLayout = useCallback(() => {
    running.current?.stop();
    running.current = null;
    setBusyLayout(null);
  }, []);

  const runLayout = useCallback(
    (cy: Core, name: string) => {
      stopLayout();
      const eles = cy.elements();
      const nodes = cy.nodes();
      if (nodes.length === 0) return;
      layoutRan.current = true;
      const animate = nodes.length <= ANIMATED_LAYOUT_NODES;
      const finish = () => {
        running.current = null;
        setBusyLayout(null);
        storePositions(cy);
      };
      const preset = (positions: Map<string, Position>) => {
        const layout = eles.layout({
          name: 'preset',
          positions: (n: NodeSingular) => positions.get(n.id()) ?? n.position(),
          fit: true,
          padding: 50,
          animate,
          animationDuration: 500,
        } as LayoutOptions);
        layout.one('layoutstop', finish);
        running.current = { stop: () => layout.stop() };
        layout.run();
      };
      if (name === 'radial') {
        const nodeData = nodes.map((n) => ({ id: n.id(), isAPartyNode: Boolean(n.data('isAPartyNode')) }));
        const edgeData = cy.edges().map((e) => ({ source: e.source().id(), target: e.target().id() }));
        const positions = radialPositions(nodeData, edgeData);
        if (positions) {
          preset(positions);
          return;
        }
        const layout = eles.layout({ name: 'circle', padding: 50, animate, animationDuration: 500 } as LayoutOptions);
        layout.one('layoutstop', finish);
        running.current = { stop: () => layout.stop() };
        layout.run();
        return;
      }
      const roots = nodes.filter((n) => Boolean(n.data('isAPartyNode'))).map((n) => n.id());
      const options = layoutOptions(name, srcRef.current.filesToAnalyze.length, roots);
      if (layoutOnWorkerFor(options.name, nodes.length, true)) {
        setBusyLayout(`Laying out ${nodes.length} nodes...`);
        // A large graph's frames are drawn as they come (ForceAtlas2), framed once.
        let framed = false;
        const draw = (positions: Map<string, Position>) => {
          if (!isLive(cy)) return;
          cy.batch(() => {
            cy.nodes().forEach((n) => {
              const p = positions.get(n.id());
              if (p) n.position(p);
            });
          });
          if (!framed) cy.fit(undefined, 50);
          framed = true;
        };
        let job: RunningLayout | null = layoutOnWorker({
          nodes: nodes.map((n) => ({ id: n.id(), ...n.position(), size: n.width() })),
          edges: cy.edges().map((e) => ({ source: e.source().id(), target: e.target().id() })),
          options,
          box: { width: cy.width(), height: cy.height() },
        }, undefined, draw);
        running.current = { stop: () => { job?.cancel(); job = null; } };
        job.done
          .then((positions) => {
            if (!isLive(cy)) return;
            framed = false;
            draw(positions);
            finish();
          })
          .catch((e: Error) => {
            if (e.message !== 'Layout cancelled') {
              console.error('Error running layout:', e);
              setBusyLayout(null);
            }
          });
        return;
      }
      const layout = eles.layout({ ...options, animate: animate && options.animate } as LayoutOptions);
      layout.one('layoutstop', finish);
      running.current = { stop: () => layout.stop() };
      layout.run();
    },
    [stopLayout, storePositions],
  );
  return { runLayout, stopLayout, busyLayout, layoutRan };
}
