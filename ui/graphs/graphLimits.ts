/**
 * Above this many nodes the force-directed layout is ForceAtlas2 on a worker,
 * not the library's cose, whose cost grows with the square of the nodes: cose
 * settles a graph of this size in a second or two, 5,000 nodes in minutes.
 */
export const FORCE_LAYOUT_NODES = 500;

/** The layout name a worker request carries for ForceAtlas2. */
export const FORCE_LAYOUT = 'forceAtlas2';

/** Above this many nodes the force-directed layout runs on a worker, so the window stays responsive. */
export const WORKER_LAYOUT_NODES = FORCE_LAYOUT_NODES;

/** Above this many nodes (single-link contacts aside) the force-directed layout starts from a coarsened graph. */
export const MULTILEVEL_NODES = 20_000;
