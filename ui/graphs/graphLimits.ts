/** Above this many nodes the force-directed layout runs on a worker, so the window stays responsive. */
export const WORKER_LAYOUT_NODES = 600;
