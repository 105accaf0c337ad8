// The bundled WebAssembly build of libheif ships without type declarations
// for this entry; heicWorker.ts types the parts it uses.
declare module 'libheif-js/libheif-wasm/libheif-bundle.mjs' {
  const factory: () => Promise<unknown>;
  export default factory;
}
