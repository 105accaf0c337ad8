// A call network shaped like an operator case, for the layout's pictures and
// benchmarks: `subscribers` numbers whose records were loaded, each with its
// own contacts, some contacts shared with a neighbouring subscriber or a
// random one, and calls between some subscribers.
export function layoutCase(nodes: number, subscribers = Math.max(5, Math.round(nodes / 125))) {
  const ids: string[] = [];
  const aParty: boolean[] = [];
  for (let i = 0; i < subscribers; i++) {
    ids.push(`8801711${String(100000 + i)}`);
    aParty.push(true);
  }
  const edges: Array<{ source: string; target: string }> = [];
  let s = 12345;
  const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  for (let i = 0; i < nodes - subscribers; i++) {
    const b = `88018${String(10_000_000 + i)}`;
    ids.push(b);
    aParty.push(false);
    const home = Math.floor(rand() * subscribers);
    edges.push({ source: ids[home], target: b });
    const r = rand();
    if (r < 0.3) edges.push({ source: ids[(home + 1) % subscribers], target: b });
    else if (r < 0.4) edges.push({ source: ids[Math.floor(rand() * subscribers)], target: b });
  }
  for (let i = 0; i < subscribers; i++) if (rand() < 0.5) edges.push({ source: ids[i], target: ids[(i + 3) % subscribers] });
  return { nodes: ids.map((id, i) => ({ id, isAPartyNode: aParty[i] })), edges };
}

/**
 * The LAC network of a tower dump, shaped like one of two cells: `records`
 * visits of numbers to the cells (a fifth of the numbers seen at both), each
 * number with its handset and one in fifty sharing a handset with another.
 */
export function towerDumpCase(records: number, cells = 2) {
  let s = 4242;
  const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const ids: string[] = [];
  for (let c = 0; c < cells; c++) ids.push(`tower:1234-${5000 + c}`);
  const edges: Array<{ source: string; target: string }> = [];
  const numbers = Math.round(records / 1.3);
  for (let i = 0; i < numbers; i++) {
    const number = `msisdn:88017${String(10_000_000 + i)}`;
    ids.push(number);
    const cell = Math.floor(rand() * cells);
    edges.push({ source: number, target: ids[cell] });
    if (rand() < 0.2) edges.push({ source: number, target: ids[(cell + 1) % cells] });
    if (rand() < 0.02 && i > 0) edges.push({ source: number, target: `imei:35${String(10_000_000 + i - 1)}` });
    else {
      ids.push(`imei:35${String(10_000_000 + i)}`);
      edges.push({ source: number, target: `imei:35${String(10_000_000 + i)}` });
    }
  }
  const known = new Set(ids);
  return { nodes: ids.map((id) => ({ id, isAPartyNode: id.startsWith('tower:') })), edges: edges.filter((e) => known.has(e.target)) };
}
