import { describe, expect, it } from 'vitest';
import { traceMoneyFlow } from './moneyFlowTrace';
import { CASH_OUT_LINK, LINK_COLOUR, ROLE_COLOURS, sankeyPicture, traceGraphElements, tracePngName, withinWindow } from './moneyFlowTraceModel';
import { MIN, T0, pay, pool, receive } from './testing/poolFixtures';

const at = (m: number) => ({ at: T0 + m * MIN });
// V pays M twice, M pays B, B cashes out at agent D, B pays back to M (a loop).
const p = pool(receive('M', 'V', 20_000, at(1)), pay('V', 'M', 20_000, at(1)), pay('M', 'B', 15_000, at(2)), pay('B', 'D', 9_000, { type: 'Cash Out', ...at(3) }),
  pay('B', 'M', 1_000, at(4)), pay('Q', 'R', 10, at(5)));

describe('the drawing of a trace', () => {
  it('colours nodes by the first role that applies and edges into cash-outs red', () => {
    const [fwd] = traceMoneyFlow(p, 'M');
    const els = traceGraphElements(fwd, new Set(), new Set());
    const node = (id: string) => els.find((e) => e.group === 'nodes' && e.data.id === id)!.data;
    expect(node('M')).toMatchObject({ role: 'mastermind', fill: ROLE_COLOURS.mastermind.fill });
    expect(node('D')).toMatchObject({ role: 'cashout', fill: '#DC2626', border: '#b91c1c' });
    expect(String(node('M').label).split('\n')).toEqual(['M', '16.0k', '[চিটার]']);
    expect(node('D').size).toBe(Math.sqrt(9000) / 50 + 40 < 45 ? 45 : Math.sqrt(9000) / 50 + 40);
    const edge = (id: string) => els.find((e) => e.data.id === id)!.data;
    expect(edge('B->D')).toMatchObject({ colour: CASH_OUT_LINK, label: '1 Tx · BDT 9,000', width: 4.5 });
    expect(edge('M->B').colour).toBe(LINK_COLOUR);
  });

  it('hides a node together with its edges', () => {
    const [fwd] = traceMoneyFlow(p, 'M');
    const els = traceGraphElements(fwd, new Set(['B']), new Set());
    expect(els.map((e) => e.data.id)).toEqual(['M', 'D']);
    expect(traceGraphElements(fwd, new Set(), new Set(['B->D'])).some((e) => e.data.id === 'B->D')).toBe(false);
  });

  it('lays out a Sankey diagram without the loop link, coloured by the target', () => {
    const [fwd] = traceMoneyFlow(p, 'M');
    const s = sankeyPicture(fwd, 900);
    expect(s.loopLinks).toBe(1);
    // B pays most after M: both are masterminds.
    expect(s.ribbons.map((r) => [r.source, r.target, r.colour, r.width])).toEqual([['M', 'B', ROLE_COLOURS.mastermind.fill, 15], ['B', 'D', CASH_OUT_LINK, 9]]);
    expect(s.bars.map((b) => [b.id, b.fill])).toEqual([['M', ROLE_COLOURS.mastermind.fill], ['B', ROLE_COLOURS.mastermind.fill], ['D', '#DC2626']]);
    // One statement holder: no roles; a link into an intermediate account is indigo.
    const [plain] = traceMoneyFlow(pool(pay('A', 'B', 500, at(1)), pay('A', 'C', 700, at(2))), 'A');
    expect(sankeyPicture(plain, 900).ribbons.map((r) => r.colour)).toEqual([LINK_COLOUR, LINK_COLOUR]);
    const [loop] = traceMoneyFlow(pool(pay('A', 'B', 500, at(1)), pay('B', 'C', 400, at(2)), pay('C', 'B', 100, at(3))), 'A');
    expect([sankeyPicture(loop, 900).bars.length, sankeyPicture(loop, 900).loopLinks]).toEqual([3, 1]);
    expect(s.bars.every((b) => b.x0 >= 120 && b.x1 <= 780 && b.y0 >= 34.9 && b.y1 <= 465.1)).toBe(true);
    expect(s.ribbons[0].path).toMatch(/^M[\d.]+,[\d.]+C/);
  });
});

it('keeps only the window before now, and names the picture safely', () => {
  const now = T0 + 10 * 24 * 60 * MIN;
  const list = pool(pay('A', 'B', 1, { at: now - 25 * 60 * MIN }), pay('A', 'C', 1, { at: now - 60 * MIN }));
  expect(withinWindow(list, '24h', now).map((t) => t.accountCounterparty)).toEqual(['C']);
  expect(withinWindow(list, 'all', now)).toBe(list);
  expect(tracePngName(' 017/11:22 ', '2026-03-05')).toBe('money_flow_trace_017_11_22_2026-03-05.png');
  expect(tracePngName('  ', '2026-03-05')).toBe('money_flow_trace_graph_2026-03-05.png');
});
