import { describe, expect, it } from 'vitest';
import {
  anomalyStats,
  conversationStats,
  fileTypesIn,
  filterGrid,
  gridCsv,
  homeStats,
  initialGridFilter,
  insightStats,
  linkGraphStats,
  mediaStats,
  networkStats,
  timelineStats,
} from './whatsAppAnalysis';
import type { WhatsAppMessage } from './whatsAppRecords';

let n = 0;
const at = (minute: number) => new Date(Date.UTC(2024, 2, 5, 4, 0, 0) + minute * 60_000).toISOString();
const msg = (sender: string, text: string, timestamp?: string): WhatsAppMessage => ({ id: `m${n++}`, sender, text, timestamp });

describe('reply steps', () => {
  // A writes 1 and 3, B answers in between; C answers A without a time.
  const chat = [msg('A', 'hello there', at(0)), msg('B', 'hi', at(2)), msg('A', 'ok', at(6)), msg('C', 'late answer'), msg('C', 'again', at(20))];

  it('count patterns, response times and gaps as the conversation view shows them', () => {
    const s = conversationStats(chat);
    expect(s.patterns).toEqual([['A → B', 1], ['B → A', 1], ['A → C', 1]]);
    const by = Object.fromEntries(s.senders.map((x) => [x.sender, x]));
    expect(by.B.avgResponse).toBe(2);
    expect(by.A.avgResponse).toBe(4);
    // C's only answer has no time: counted as a pattern, not in its average.
    expect(by.C.avgResponse).toBe(0);
    // Pairs with both times: (0,2), (2,6) -> 120 s and 240 s.
    expect(s.avgGapSeconds).toBe(180);
    expect(s.longest).toEqual({ sender: 'A', length: 11 });
  });

  it('make a bidirectional link and the same response time in the link graph', () => {
    const g = linkGraphStats(chat);
    const ab = g.links.find((l) => l.source === 'A' && l.target === 'B');
    expect(ab?.bidirectional).toBe(true);
    expect(g.bidirectional).toBe(1);
    expect(g.contacts.find((c) => c.name === 'B')?.avgResponse).toBe(2);
    expect(g.contacts.find((c) => c.name === 'C')?.avgResponse).toBeNull();
  });

  it('leave a one-sender chat without connections', () => {
    const solo = [msg('A', 'x', at(0)), msg('A', 'y', at(1))];
    const s = networkStats(solo);
    expect(s.pairs).toEqual([]);
    expect(s.density).toBe(0);
    expect(s.isolated.map((p) => p.name)).toEqual(['A']);
    expect(linkGraphStats(solo).contacts[0].role).toBe('isolated');
  });

  it('count no one of a two-person exchange as isolated (isolated means no connection)', () => {
    const pair = [msg('A', 'x', at(0)), msg('B', 'y', at(1))];
    expect(networkStats(pair).isolated).toEqual([]);
  });

  it('grade roles: hub above 10 % of messages with more than 3 partners, bridge with 3', () => {
    // H answers four others in turn: 50 of 100 messages, 4 partners.
    const chatHub: WhatsAppMessage[] = [];
    for (let i = 0; i < 50; i++) chatHub.push(msg(`P${i % 4}`, 'q'), msg('H', 'a'));
    const roles = Object.fromEntries(linkGraphStats(chatHub).contacts.map((c) => [c.name, c.role]));
    expect(roles.H).toBe('hub');
    const chatBridge: WhatsAppMessage[] = [];
    for (let i = 0; i < 30; i++) chatBridge.push(msg(`P${i % 3}`, 'q'), msg('H', 'a'));
    expect(linkGraphStats(chatBridge).contacts.find((c) => c.name === 'H')?.role).toBe('bridge');
  });
});

describe('media and executables by file name', () => {
  it.each([
    ['report.pdf and then setup.exe', ['.pdf', '.exe']],
    ['see www.example.com now', ['.com']],
    ['photo.jpeg)', ['.jpeg']],
    ['v1.5 is out', []],
    ['archive.tar.gz', ['.gz']],
  ])('%s -> %j', (text, types) => {
    expect(fileTypesIn(text)).toEqual(types);
  });

  it('counts media per sender and flags executables', () => {
    const s = mediaStats([msg('A', 'Report.PDF and then Setup.EXE'), msg('B', '<Media omitted>'), msg('', 'x.doc')]);
    expect(Object.fromEntries(s.types)).toEqual({ '.pdf': 1, '.exe': 1, '<media>': 1, '.doc': 1 });
    expect(Object.fromEntries(s.bySender)).toEqual({ A: 2, B: 1 });
    expect(s.suspicious).toHaveLength(1);
    expect(s.suspicious[0]).toMatchObject({ sender: 'A', type: 'Executable' });
  });

  it('tells the home view\'s media from the grid\'s', () => {
    const messages = [msg('A', '<Media omitted>'), msg('A', 'image omitted'), msg('B', 'text')];
    expect(homeStats(messages).media).toBe(1);
    expect(filterGrid(messages, { ...initialGridFilter, type: 'media' }).map((m) => m.text)).toEqual(['<Media omitted>', 'image omitted']);
    expect(gridCsv(messages).split('\n')[2]).toBe('"","A",13,"Media","image omitted"');
  });
});

describe('insights', () => {
  it('counts keywords, substring sentiment and entities', () => {
    const s = insightStats([
      msg('A', 'goodbye'),
      msg('B', 'badge'),
      msg('A', 'meeting tomorrow, meeting at https://x.test/a?b=1 call 01711223344'),
      msg('B', 'আমি আসছি'),
    ]);
    expect(s.keywords[0]).toEqual(['meeting', 2]);
    expect(s.keywords.map((k) => k[0])).not.toContain('আমি');
    expect([s.positive, s.negative, s.neutral]).toEqual([25, 25, 50]);
    expect(s.entities).toEqual(['https://x.test/a?b=1', 'Phone: 01711223344']);
    expect(s.participants).toBe(2);
  });
});

describe('timeline and anomalies', () => {
  it('lists days in date order and skips messages without a valid time', () => {
    const day = (d: number, h: number) => new Date(2024, 0, d, h).toISOString();
    const s = timelineStats([msg('A', 'x', day(2, 9)), msg('A', 'x', day(1, 9)), msg('A', 'x', day(2, 10)), msg('A', 'x', day(3, 9)), msg('A', 'raw', '05/01/2024, 9:00')]);
    expect(s.daily.map((d) => [d.label, d.count])).toEqual([['Jan 1, 24', 1], ['Jan 2, 24', 2], ['Jan 3, 24', 1]]);
    expect(s.peakDay).toBe('Jan 2, 24');
    expect(s.peakHour).toBe(9);
    expect(s.activeHours).toBe(2);
  });

  it('finds ten bursts in twenty messages within a minute', () => {
    const burst = Array.from({ length: 20 }, (_, i) => msg('A', 'x', new Date(Date.UTC(2024, 0, 1, 0, 0, i * 3)).toISOString()));
    const s = anomalyStats(burst);
    expect(s.bursts).toHaveLength(10);
    expect(s.bursts[0]).toMatchObject({ index: 0, sender: 'A', count: 11, span: '30s' });
  });

  it('makes no gap or burst from text before the first line or a raw time', () => {
    const s = anomalyStats([
      msg('Unknown', 'exported chat header'),
      msg('A', 'first', at(0)),
      msg('A', 'two hours on', at(125)),
      msg('A', 'raw', '1/2/24, 25:99'),
      msg('B', 'You deleted this message', at(126)),
    ]);
    expect(s.gaps.map((g) => g.hours)).toEqual([2]);
    expect(s.bursts).toEqual([]);
    expect(s.deleted).toBe(1);
  });
});
