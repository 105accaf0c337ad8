// One graph renderer per mounted view, of the kind the graph's size (or the
// renderer setting) asks for; WebGL that cannot start falls back to the
// canvas and says so. Each back end loads on first use (its own chunk).
import { useEffect, useRef, useState, type RefObject } from 'react';
import type { Core } from 'cytoscape';
import { WEBGL_FALLBACK_MESSAGE, type GraphRenderer, type GraphRendererEvents, type RendererKind } from './graphRenderer';
import { retireCytoscape } from './useCytoscape';
import { loadSigmaRenderer } from './useWebglRenderer';

export interface GraphRendererHandle {
  renderer: GraphRenderer | null;
  /** Why the canvas draws although WebGL was wanted. */
  fallback: string | null;
  error: string | null;
}

export function useGraphRenderer(
  container: RefObject<HTMLDivElement | null>,
  wanted: RendererKind,
  events: GraphRendererEvents,
  teardown?: () => void,
  /** A large graph on the canvas pans and zooms on a snapshot, without its edges. */
  lean = false,
  /** Labels at one size on screen, as many as fit, the largest nodes first (else by the renderer's zoom rule). */
  labelsByZoom = false,
): GraphRendererHandle {
  const [handle, setHandle] = useState<GraphRendererHandle>({ renderer: null, fallback: null, error: null });
  const eventsRef = useRef(events);
  eventsRef.current = events;
  const teardownRef = useRef(teardown);
  teardownRef.current = teardown;
  useEffect(() => {
    let cancelled = false;
    let end: (() => void) | null = null;
    // Handlers read the latest ones the view passed.
    const relay: GraphRendererEvents = {
      tap: (e) => eventsRef.current.tap?.(e),
      context: (e) => eventsRef.current.context?.(e),
      hover: (e) => eventsRef.current.hover?.(e),
      viewport: () => eventsRef.current.viewport?.(),
      moved: (p) => eventsRef.current.moved?.(p),
    };
    const onCanvas = async (fallback: string | null) => {
      const [{ default: cytoscape }, { cytoscapeRenderer, rendererStyle }] = await Promise.all([import('cytoscape'), import('./cytoscapeRenderer')]);
      if (cancelled || !container.current) return;
      const cy: Core = cytoscape({ container: container.current, style: rendererStyle(), wheelSensitivity: 0.3, minZoom: 0.02, maxZoom: 4,
        hideEdgesOnViewport: lean, textureOnViewport: lean });
      end = () => retireCytoscape(cy, () => teardownRef.current?.());
      setHandle({ renderer: cytoscapeRenderer(cy, relay, { labelsByZoom }), fallback, error: null });
    };
    const onWebgl = async () => {
      const { createSigmaRenderer } = await loadSigmaRenderer();
      if (cancelled || !container.current) return;
      let renderer: GraphRenderer;
      try {
        renderer = createSigmaRenderer(container.current, relay, { lean, labelsByZoom });
      } catch (e) {
        console.warn('WebGL renderer could not start:', e);
        container.current.replaceChildren();
        return onCanvas(WEBGL_FALLBACK_MESSAGE);
      }
      end = () => {
        teardownRef.current?.();
        renderer.destroy();
      };
      setHandle({ renderer, fallback: null, error: null });
    };
    (wanted === 'webgl' ? onWebgl() : onCanvas(null)).catch((error: unknown) => {
      console.error('Error initializing graph:', error);
      if (!cancelled) setHandle({ renderer: null, fallback: null, error: error instanceof Error ? error.message : String(error) });
    });
    return () => {
      cancelled = true;
      end?.();
    };
  }, [container, wanted, lean, labelsByZoom]);
  return handle;
}
