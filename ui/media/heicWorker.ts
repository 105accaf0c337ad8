// Decodes HEIC/HEIF photos off the interface thread and posts back the RGBA
// pixels of the first image (transferred, not copied).
import libheifFactory from 'libheif-js/libheif-wasm/libheif-bundle.mjs';

interface HeifImage {
  get_width(): number;
  get_height(): number;
  display(target: { data: Uint8ClampedArray; width: number; height: number }, done: (result: unknown) => void): void;
  free?(): void;
}
interface HeifLibrary {
  HeifDecoder: new () => { decode(bytes: Uint8Array): HeifImage[] };
}

let library: Promise<HeifLibrary> | null = null;

self.onmessage = async (event: MessageEvent<{ id: number; bytes: ArrayBuffer }>) => {
  const { id, bytes } = event.data;
  try {
    library ??= (libheifFactory as unknown as () => Promise<HeifLibrary>)();
    const lib = await library;
    const images = new lib.HeifDecoder().decode(new Uint8Array(bytes));
    if (!images || images.length === 0) throw new Error('No image found in the HEIC file');
    const image = images[0];
    const width = image.get_width();
    const height = image.get_height();
    const data = new Uint8ClampedArray(width * height * 4);
    await new Promise<void>((resolve, reject) => {
      image.display({ data, width, height }, (result) => (result ? resolve() : reject(new Error('HEIF processing error'))));
    });
    for (const im of images) im.free?.();
    (self as unknown as Worker).postMessage({ id, width, height, data: data.buffer }, [data.buffer]);
  } catch (e) {
    (self as unknown as Worker).postMessage({ id, error: e instanceof Error ? e.message : String(e) });
  }
};
