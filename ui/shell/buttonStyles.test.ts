// Coloured buttons keep their colour under the pointer: `.btn:hover` has the
// specificity of `.btn-<kind>:hover`, so each kind needs its own hover rule
// after it (else hovering a white-text button paints it near-white).
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const css = readFileSync(new URL('./styles.css', import.meta.url), 'utf8');
const rule = (selector: string) => {
  const at = css.search(new RegExp(`(^|\\n)${selector.replace(/[.:]/g, '\\$&')}\\s*\\{`));
  return { at, body: at < 0 ? '' : css.slice(at, css.indexOf('}', at)) };
};

describe('button colours on hover', () => {
  it.each(['primary', 'success', 'danger'])('.btn-%s keeps a coloured background and white text', (kind) => {
    const plain = rule('.btn:hover');
    const hover = rule(`.btn-${kind}:hover`);
    expect(hover.at).toBeGreaterThan(plain.at);
    expect(hover.body).toMatch(new RegExp(`background:[^;]*--color-${kind}`));
    if (kind !== 'primary') expect(hover.body).toMatch(/color: #fff/);
  });
});
