declare module 'graphology-layout-forceatlas2/iterate.js' {
  export default function iterate(options: Record<string, unknown>, nodes: Float32Array, edges: Float32Array): void;
}
