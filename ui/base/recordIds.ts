// Record ids kept as 16 random bytes a row (a random UUID, version 4) and
// read as their text when a row's record is made, so a store of a million
// rows holds no million id texts and a row's id never changes however often
// its record is made again.

const fillSystemRandom = (bytes: Uint8Array) => void crypto.getRandomValues(bytes as Uint8Array<ArrayBuffer>);

/** The random bytes of `n` record ids, 16 each, marked as random UUIDs (version 4, RFC variant). */
export function recordIdBytes(n: number, fillRandom: (bytes: Uint8Array) => void = fillSystemRandom): Uint8Array {
  const bytes = new Uint8Array(n * 16);
  for (let at = 0; at < bytes.length; at += 65_536) fillRandom(bytes.subarray(at, Math.min(bytes.length, at + 65_536)));
  for (let i = 0; i < n; i++) {
    bytes[i * 16 + 6] = (bytes[i * 16 + 6] & 0x0f) | 0x40;
    bytes[i * 16 + 8] = (bytes[i * 16 + 8] & 0x3f) | 0x80;
  }
  return bytes;
}

const HEX = Array.from({ length: 256 }, (_, b) => b.toString(16).padStart(2, '0'));

/** The UUID text of the 16 bytes at `row`. */
export function uuidAt(bytes: Uint8Array, row: number): string {
  const o = row * 16;
  const h = (k: number) => HEX[bytes[o + k]];
  return `${h(0)}${h(1)}${h(2)}${h(3)}-${h(4)}${h(5)}-${h(6)}${h(7)}-${h(8)}${h(9)}-${h(10)}${h(11)}${h(12)}${h(13)}${h(14)}${h(15)}`;
}
