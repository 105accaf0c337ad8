// Compares two view-text walks (scripts/view-texts): two files, or two
// folders of them matched by case. Prints every view whose text differs, with
// the first differing lines of each side, and the views only one side has.
// Exit status 0 when all is the same, 1 on a difference, 2 when a file is missing.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { basename, join } from 'node:path';

const [a, b, ...rest] = process.argv.slice(2);
const context = Number(rest[rest.indexOf('--lines') + 1]) > 0 ? Number(rest[rest.indexOf('--lines') + 1]) : 6;
if (!a || !b) {
  console.error('usage: scripts/view-texts --compare A B [--lines N]   (A and B: two walk files or two folders of them)');
  process.exit(2);
}

function pairs() {
  if (statSync(a).isDirectory() !== statSync(b).isDirectory()) throw new Error('compare two files or two folders');
  if (!statSync(a).isDirectory()) return [[basename(a), a, b]];
  const names = [...new Set([...readdirSync(a), ...readdirSync(b)].filter((n) => n.endsWith('.json')))].sort();
  return names.map((n) => [n, join(a, n), join(b, n)]);
}

const read = (f) => JSON.parse(readFileSync(f, 'utf8'));
let differing = 0;
let missing = 0;
let same = 0;
for (const [name, fa, fb] of pairs()) {
  if (!existsSync(fa) || !existsSync(fb)) {
    console.log(`${name}: only in ${existsSync(fa) ? a : b}`);
    missing++;
    continue;
  }
  const va = read(fa).views;
  const vb = read(fb).views;
  const keys = [...new Set([...Object.keys(va), ...Object.keys(vb)])];
  for (const key of keys) {
    if (!(key in vb) || !(key in va)) {
      console.log(`${name} ${key}: only in ${key in va ? a : b}`);
      differing++;
      continue;
    }
    const la = va[key];
    const lb = vb[key];
    if (la.length === lb.length && la.every((l, i) => l === lb[i])) {
      same++;
      continue;
    }
    differing++;
    let first = 0;
    while (first < la.length && first < lb.length && la[first] === lb[first]) first++;
    // The shared tail, so that a changed line in the middle shows alone.
    let tail = 0;
    while (tail < la.length - first && tail < lb.length - first && la[la.length - 1 - tail] === lb[lb.length - 1 - tail]) tail++;
    const show = (lines, mark) => lines.slice(first, Math.min(lines.length - tail, first + context)).map((l) => `    ${mark} ${l}`);
    console.log(`${name} ${key}: differs from line ${first + 1} (${la.length} lines / ${lb.length} lines)`);
    if (first > 0) console.log(`      ${la[first - 1]}`);
    console.log([...show(la, '-'), ...show(lb, '+')].join('\n'));
  }
}
console.log(`${same} views the same, ${differing} differ${missing ? `, ${missing} case files missing` : ''}`);
process.exit(missing ? 2 : differing ? 1 : 0);
