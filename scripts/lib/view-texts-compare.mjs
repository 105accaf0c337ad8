// Compares two view-text walks (scripts/view-texts): two files, or two
// folders of them matched by case. Prints every view whose text differs, with
// the first differing lines of each side (line by line when the two have as
// many lines there), and the views only one side has.
// Exit status 0 when all is the same, 1 on a difference, 2 when a file is missing.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { basename, join } from 'node:path';

const [a, b, ...rest] = process.argv.slice(2);
const context = Number(rest[rest.indexOf('--lines') + 1]) > 0 ? Number(rest[rest.indexOf('--lines') + 1]) : 6;
if (!a || !b) {
  console.error('usage: scripts/view-texts --compare A B [--lines N]   (A and B: two walk files or two folders of them)');
  process.exit(2);
}

const fail = (message) => {
  console.error(`view-texts --compare: ${message}`);
  process.exit(2);
};

/** [case file name, path in A, path in B]: two files, two folders matched by name, or a folder and one file of it. */
function pairs() {
  for (const p of [a, b]) if (!existsSync(p)) fail(`${p} does not exist`);
  const dirA = statSync(a).isDirectory();
  const dirB = statSync(b).isDirectory();
  if (dirA && dirB) {
    const names = [...new Set([...readdirSync(a), ...readdirSync(b)].filter((n) => n.endsWith('.json')))].sort();
    if (names.length === 0) fail(`no walk files in ${a} or ${b}`);
    return names.map((n) => [n, join(a, n), join(b, n)]);
  }
  if (dirA) return [[basename(b), join(a, basename(b)), b]];
  if (dirB) return [[basename(a), a, join(b, basename(a))]];
  return [[basename(a), a, b]];
}

function read(f) {
  try {
    const views = JSON.parse(readFileSync(f, 'utf8')).views;
    if (views && typeof views === 'object') return views;
  } catch {
    // reported below
  }
  return fail(`${f} is not a view-text walk file`);
}
let differing = 0;
let missing = 0;
let same = 0;
for (const [name, fa, fb] of pairs()) {
  if (!existsSync(fa) || !existsSync(fb)) {
    console.log(`${name}: only in ${existsSync(fa) ? a : b}`);
    missing++;
    continue;
  }
  const va = read(fa);
  const vb = read(fb);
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
    // The shared tail, so that lines added or removed in the middle show alone.
    let tail = 0;
    while (tail < la.length - first && tail < lb.length - first && la[la.length - 1 - tail] === lb[lb.length - 1 - tail]) tail++;
    const endA = la.length - tail;
    const endB = lb.length - tail;
    console.log(`${name} ${key}: differs from line ${first + 1} (${la.length} lines / ${lb.length} lines)`);
    if (first > 0) console.log(`      ${la[first - 1]}`);
    if (endA - first === endB - first) {
      // As many lines on each side: the changed ones, line by line.
      let shown = 0;
      for (let i = first; i < endA && shown < context; i++) {
        if (la[i] === lb[i]) continue;
        console.log(`    line ${i + 1}\n    - ${la[i]}\n    + ${lb[i]}`);
        shown++;
      }
    } else {
      for (const l of la.slice(first, Math.min(endA, first + context))) console.log(`    - ${l}`);
      for (const l of lb.slice(first, Math.min(endB, first + context))) console.log(`    + ${l}`);
    }
  }
}
console.log(`${same} views the same, ${differing} differ${missing ? `, ${missing} case files missing` : ''}`);
process.exit(missing ? 2 : differing ? 1 : 0);
