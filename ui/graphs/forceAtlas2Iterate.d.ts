/** One ForceAtlas2 iteration over graphology's node (10 numbers per node) and edge (3 per edge) matrices, in place. */
export default function iterate(options: Record<string, unknown>, nodes: Float32Array, edges: Float32Array): void;
