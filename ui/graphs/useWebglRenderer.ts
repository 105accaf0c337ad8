// A WebGL renderer for a view that also draws on the canvas by itself: made
// while `enabled`, ended with the view. WebGL that cannot start calls
// `onFail` with the text to show, and the view draws on its canvas instead.
import { useEffect, useRef, useState, type RefObject } from 'react';
import { WEBGL_FALLBACK_MESSAGE, type GraphRenderer, type GraphRendererEvents } from './graphRenderer';

let loading: Promise<typeof import('./sigmaRenderer')> | null = null;

/**
 * The WebGL back end's code (its own chunk), asked for once: a view that
 * will draw through WebGL asks early, so the chunk arrives while the page
 * is still busy building the graph.
 */
export function loadSigmaRenderer(): Promise<typeof import('./sigmaRenderer')> {
  loading ??= import('./sigmaRenderer').catch((e: unknown) => {
    loading = null;
    throw e;
  });
  return loading;
}

export function useWebglRenderer(
  container: RefObject<HTMLDivElement | null>,
  enabled: boolean,
  events: GraphRendererEvents,
  onFail: (message: string) => void,
  /** A large graph: it moves without its links and labels. */
  lean: boolean,
  /** Runs before the renderer goes (layouts the view started). */
  teardown?: () => void,
): GraphRenderer | null {
  const [gl, setGl] = useState<GraphRenderer | null>(null);
  const eventsRef = useRef(events);
  eventsRef.current = events;
  const failRef = useRef(onFail);
  failRef.current = onFail;
  const teardownRef = useRef(teardown);
  teardownRef.current = teardown;
  const leanRef = useRef(lean);
  useEffect(() => {
    if (!enabled) return;
    let cancelled = false;
    let made: GraphRenderer | null = null;
    // Handlers read the latest ones the view passed.
    const relay: GraphRendererEvents = {
      tap: (e) => eventsRef.current.tap?.(e),
      context: (e) => eventsRef.current.context?.(e),
      hover: (e) => eventsRef.current.hover?.(e),
      viewport: () => eventsRef.current.viewport?.(),
      moved: (p) => eventsRef.current.moved?.(p),
    };
    loadSigmaRenderer()
      // Started in a task of its own: the view's render that asked for it is one block already.
      .then(async (m) => {
        await new Promise((resolve) => setTimeout(resolve, 0));
        return m;
      })
      .then(({ createSigmaRenderer }) => {
        if (cancelled || !container.current) return;
        try {
          made = createSigmaRenderer(container.current, relay, { lean: leanRef.current });
        } catch (e) {
          console.warn('WebGL renderer could not start:', e);
          container.current.replaceChildren();
          failRef.current(WEBGL_FALLBACK_MESSAGE);
          return;
        }
        setGl(made);
      })
      .catch((e: unknown) => {
        console.warn('WebGL renderer could not load:', e);
        if (!cancelled) failRef.current(WEBGL_FALLBACK_MESSAGE);
      });
    return () => {
      cancelled = true;
      teardownRef.current?.();
      made?.destroy();
      setGl(null);
    };
  }, [container, enabled]);
  return gl;
}
