// The call network's first elements made ahead of the view: once the CDR
// store has made the graph data ahead (in slices, while the page is idle),
// the elements of the view's first drawing are made in slices too, so the
// view, opened later, draws them at once. Kept per graph data (weakly): a
// new graph drops them.
import { setGraphDataAhead, type CdrGraphData, type CdrGraphViewState } from '../cdr';
import { messageTurn, runSliced } from '../base/slicedWork';
import { cdrElementSteps, firstElementOptions, sameAsFirst, type FirstElements, type LinkMode } from './cdrGraphElements';
import { LEAN_ELEMENTS } from './graphLimits';

const LINK_MODE_KEY = 'kestriumGraphLinkMode';

/** The link drawing the view opens with (the investigator's last choice). */
export function readLinkMode(): LinkMode {
  try {
    return localStorage.getItem(LINK_MODE_KEY) === 'type' ? 'type' : 'pair';
  } catch {
    return 'pair';
  }
}

export function saveLinkMode(mode: LinkMode): void {
  try {
    localStorage.setItem(LINK_MODE_KEY, mode);
  } catch {
    // Storage refused: the setting holds for this visit.
  }
}

/** A graph this large is drawn from elements made in slices (smaller ones are made at once with the view). */
export function elementsInSlices(graph: CdrGraphData): boolean {
  return graph.nodes.length + graph.edges.length > LEAN_ELEMENTS;
}

/** Slices of the work ahead: the page stays free for whatever the investigator does meanwhile. */
const AHEAD_SLICE_MS = 8;

const made = new WeakMap<CdrGraphData, { options: FirstElements['options']; elements: Promise<FirstElements['elements']> }>();

/** Makes the first elements of `graph` in slices (nothing for a small graph); `signal` drops the work. */
export function makeElementsAhead(graph: CdrGraphData, styling: CdrGraphViewState, signal: AbortSignal): void {
  if (!elementsInSlices(graph)) return;
  const options = firstElementOptions(styling, readLinkMode());
  const have = made.get(graph);
  if (have && sameAsFirst(have.options, options)) return;
  const elements = runSliced(cdrElementSteps(graph, options), { budgetMs: AHEAD_SLICE_MS, signal, turn: messageTurn });
  const entry = { options, elements };
  made.set(graph, entry);
  elements.catch(() => {
    if (made.get(graph) === entry) made.delete(graph);
  });
}

/**
 * The first elements made ahead for `graph` and `options` (awaiting those
 * still being made), or null: none, other options, or their work dropped.
 */
export async function elementsAhead(graph: CdrGraphData, options: FirstElements['options']): Promise<FirstElements | null> {
  const have = made.get(graph);
  if (!have || !sameAsFirst(have.options, options)) return null;
  try {
    return { graph, options: have.options, elements: await have.elements };
  } catch {
    return null;
  }
}

/** Registered with the CDR store by the graph subsystem's views (loaded with the shell). */
export function registerElementsAhead(): void {
  setGraphDataAhead(makeElementsAhead);
}
