// One graph-library instance per mounted view: created in the given
// container, destroyed with the view. Shared by every graph view.
import { useEffect, useRef, useState, type RefObject } from 'react';
import type { Core, CytoscapeOptions, ElementDefinition } from 'cytoscape';

export interface CytoscapeHandle {
  cy: Core | null;
  error: string | null;
}

/** True while `cy` exists and is not destroyed: every call made later than the event that started it checks this first. */
export function isLive(cy: Core | null | undefined): cy is Core {
  return cy != null && !cy.destroyed();
}

const nextFrame = (run: () => void) =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => run()) : setTimeout(run, 16);

/**
 * Loads the library on first use (its own chunk) and creates the instance.
 * `setup` runs once with the new instance, to attach event handlers.
 * `teardown` runs when the view closes, before the instance goes: it stops
 * what the view started (layouts, timers).
 */
export function useCytoscape(
  container: RefObject<HTMLDivElement | null>,
  options: Omit<CytoscapeOptions, 'container'>,
  setup?: (cy: Core) => void,
  teardown?: (cy: Core) => void,
  /** False while another renderer draws this view: no instance is made. */
  enabled = true,
): CytoscapeHandle {
  const [handle, setHandle] = useState<CytoscapeHandle>({ cy: null, error: null });
  const optionsRef = useRef(options);
  const setupRef = useRef(setup);
  const teardownRef = useRef(teardown);
  teardownRef.current = teardown;
  useEffect(() => {
    if (!enabled) return;
    let cy: Core | null = null;
    let cancelled = false;
    void import('cytoscape')
      .then(({ default: cytoscape }) => {
        if (cancelled || !container.current) return;
        cy = cytoscape({ ...optionsRef.current, container: container.current });
        setupRef.current?.(cy);
        setHandle({ cy, error: null });
      })
      .catch((error: unknown) => {
        console.error('Error initializing graph:', error);
        if (!cancelled) setHandle({ cy: null, error: error instanceof Error ? error.message : String(error) });
      });
    return () => {
      cancelled = true;
      if (cy) retireCytoscape(cy, teardownRef.current);
    };
  }, [container, enabled]);
  return handle;
}

/**
 * Ends an instance: its animations stop, `teardown` stops what the view
 * started, and the instance is destroyed two frames later. An animated force
 * layout draws one last frame after it is stopped (its positions are written
 * then), and that write must not reach a renderer that is already gone.
 */
export function retireCytoscape(cy: Core, teardown?: (cy: Core) => void): void {
  cy.stop(true, false);
  teardown?.(cy);
  nextFrame(() => nextFrame(() => { if (!cy.destroyed()) cy.destroy(); }));
}

/** Node positions of an instance, as [id, position] pairs. */
export function positionsOf(cy: Core): Array<[string, { x: number; y: number }]> {
  const out: Array<[string, { x: number; y: number }]> = [];
  cy.nodes().forEach((n) => {
    const p = n.position();
    out.push([n.id(), { x: p.x, y: p.y }]);
  });
  return out;
}

/**
 * Adds elements a batch at a time with a pause between batches, so a large
 * graph never blocks the window. Nodes must come before the edges that use
 * them. Returns a cancel function; `done` runs after the last batch.
 */
export function addInBatches(cy: Core, elements: readonly ElementDefinition[], batch: number, pauseMs: number, done: () => void): () => void {
  let at = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const next = () => {
    timer = null;
    if (!isLive(cy)) return;
    cy.add(elements.slice(at, at + batch) as ElementDefinition[]);
    at += batch;
    if (at < elements.length) timer = setTimeout(next, pauseMs);
    else done();
  };
  next();
  return () => {
    if (timer) clearTimeout(timer);
  };
}
