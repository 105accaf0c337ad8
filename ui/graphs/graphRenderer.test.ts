import { describe, expect, it } from 'vitest';
import { chooseRenderer, RENDER_WEBGL_ELEMENTS } from './graphRenderer';

describe('chooseRenderer', () => {
  it.each([
    ['a small graph stays on the canvas', 500, 'auto', true, 'canvas'],
    ['at the limit still the canvas', RENDER_WEBGL_ELEMENTS, 'auto', true, 'canvas'],
    ['above the limit WebGL', RENDER_WEBGL_ELEMENTS + 1, 'auto', true, 'webgl'],
    ['the setting forces WebGL on a small graph', 10, 'webgl', true, 'webgl'],
    ['the setting forces the canvas on a large graph', 70_000, 'canvas', true, 'canvas'],
    ['without WebGL always the canvas', 70_000, 'webgl', false, 'canvas'],
  ] as const)('%s', (_name, elements, setting, webgl, kind) => {
    expect(chooseRenderer(elements, setting, webgl)).toBe(kind);
  });
});
