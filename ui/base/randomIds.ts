// Random UUIDs (version 4) for the records of a large import, made a block at
// a time: one call for the random bytes of 4,096 ids and one string for
// their text, each id a slice of it. Per id this is several times cheaper
// than a call of crypto.randomUUID, and the ids are the same kind: 122 bits
// from the same cryptographic source, written in the same form.
// No React here.

const BLOCK = 4096;
const HEX = Array.from('0123456789abcdef', (c) => c.charCodeAt(0));
const DASH = 45;

function uuidBlock(): string {
  const bytes = new Uint8Array(16 * BLOCK);
  crypto.getRandomValues(bytes);
  const codes = new Uint16Array(36 * BLOCK);
  let w = 0;
  for (let i = 0; i < BLOCK; i++) {
    const o = i * 16;
    bytes[o + 6] = (bytes[o + 6] & 0x0f) | 0x40; // version 4
    bytes[o + 8] = (bytes[o + 8] & 0x3f) | 0x80; // variant 10
    for (let j = 0; j < 16; j++) {
      if (j === 4 || j === 6 || j === 8 || j === 10) codes[w++] = DASH;
      const v = bytes[o + j];
      codes[w++] = HEX[v >> 4];
      codes[w++] = HEX[v & 15];
    }
  }
  let text = '';
  for (let at = 0; at < codes.length; at += 8192) {
    text += String.fromCharCode.apply(null, codes.subarray(at, Math.min(codes.length, at + 8192)) as unknown as number[]);
  }
  return text;
}

/** A source of random UUIDs, each new; the text of a block is made when its first id is asked for. */
export function randomIds(): () => string {
  let text = '';
  let next = BLOCK;
  return () => {
    if (next === BLOCK) {
      text = uuidBlock();
      next = 0;
    }
    const at = next++ * 36;
    return text.slice(at, at + 36);
  };
}
