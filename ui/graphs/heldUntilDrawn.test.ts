import { describe, expect, it } from 'vitest';
import { heldUntilDrawn } from './heldUntilDrawn';

describe('what a layout sends before its drawing is ready', () => {
  it.each([
    ['nothing sent before', [], ['drawn', 'f3'], ['f3']],
    ['frames before: the latest alone, then the rest at once', ['f1', 'f2'], ['drawn', 'f3', 'result'], ['f2', 'f3', 'result']],
    ['the result before: it alone, no frame after it', ['f1', 'result'], ['drawn'], ['result']],
  ])('%s', (_name, before, after, placed) => {
    const seen: string[] = [];
    const held = heldUntilDrawn();
    for (const f of before) held.put(() => seen.push(f));
    expect(seen).toEqual([]);
    for (const f of after) {
      if (f === 'drawn') held.drawn();
      else held.put(() => seen.push(f));
    }
    expect(seen).toEqual(placed);
  });
});
