// Where a link chart's time goes: named spans in the page's performance
// timeline ("graph:<name>"), which the window benchmark prints beside its
// figures. A span costs one timeline entry; none is kept beyond the timeline.

/** Notes the span from `start` (a `performance.now()`) to now under `name`. */
export function markSpan(name: string, start: number): void {
  try {
    performance.measure(`graph:${name}`, { start, end: performance.now() });
  } catch {
    // A timeline without measures (an old engine, a test double): nothing to note.
  }
}
