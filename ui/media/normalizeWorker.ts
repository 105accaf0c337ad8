// Module worker that makes the normalised JPEG copy of one photo (decode,
// scale, encode), so a large photo's decode and encode never hold the
// window. Answers with the data URL, or with `unavailable` where this worker
// cannot decode or draw the photo (the page then makes the copy itself).
import { normalizedSize } from './forensicsAnalyses';

export type NormalizeReply = { dataUrl: string } | { unavailable: string };

declare const FileReaderSync: { new (): { readAsDataURL(blob: Blob): string } };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<{ file: Blob }>) => void) | null;
  postMessage: (message: NormalizeReply) => void;
};

async function normalise(file: Blob): Promise<string> {
  const image = await createImageBitmap(file);
  const { width, height } = normalizedSize(image.width, image.height);
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Could not get canvas context');
  ctx.drawImage(image, 0, 0, width, height);
  image.close();
  const jpeg = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.95 });
  return new FileReaderSync().readAsDataURL(jpeg);
}

scope.onmessage = (event) => {
  normalise(event.data.file).then(
    (dataUrl) => scope.postMessage({ dataUrl }),
    (e: unknown) => scope.postMessage({ unavailable: e instanceof Error ? e.message : String(e) }),
  );
};
