import { describe, expect, it } from 'vitest';
import { parseWhatsAppChat, parseWhatsAppTimestamp, readWhatsAppChat } from './whatsAppImport';

const local = (y: number, mo: number, d: number, h: number, mi: number, s = 0) => new Date(y, mo - 1, d, h, mi, s).toISOString();

describe('parseWhatsAppChat', () => {
  it.each([
    ['12/31/23, 10:15 PM - Rahim: hello', local(2023, 12, 31, 22, 15), 'Rahim', 'hello'],
    ['12/31/2023, 12:05 am - Rahim: midnight', local(2023, 12, 31, 0, 5), 'Rahim', 'midnight'],
    // One stamp that reads either way: day first, as phones in Bangladesh write it.
    ['3/5/26, 22:15 - Karim: 24-hour', local(2026, 5, 3, 22, 15), 'Karim', '24-hour'],
    ['3/5/26 9:05:07 - Karim: seconds', local(2026, 5, 3, 9, 5, 7), 'Karim', 'seconds'],
    ['31/12/23, 22:15 - Rahim: hello', local(2023, 12, 31, 22, 15), 'Rahim', 'hello'],
    ['[31/12/2024, 23:59:59] Karim: ios day first', local(2024, 12, 31, 23, 59, 59), 'Karim', 'ios day first'],
    ['2024-01-05, 10:00 - Jamal: iso', local(2024, 1, 5, 10, 0), 'Jamal', 'iso'],
    ['[2024-01-05 10:00:00] Karim: ok', local(2024, 1, 5, 10, 0), 'Karim', 'ok'],
    ['[12/31/23, 10:15:30 PM] Karim: ios', local(2023, 12, 31, 22, 15, 30), 'Karim', 'ios'],
    ['2/30/24, 10:00 - Rahim: no such day', '2/30/24 10:00', 'Rahim', 'no such day'],
    ['12/30/24, 10:00 - Rahim: month first', local(2024, 12, 30, 10, 0), 'Rahim', 'month first'],
    ['1/2/24, 13:00 PM - Rahim: bad clock', '1/2/24 13:00 PM', 'Rahim', 'bad clock'],
  ])('%s', (line, timestamp, sender, text) => {
    const [m] = parseWhatsAppChat(line);
    expect(m).toMatchObject({ timestamp, sender, text });
    expect(m.id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it('joins continuation lines, keeps blank lines and opens an Unknown message for leading text', () => {
    const chat = 'Messages are end-to-end encrypted.\r\n3/5/26, 2:03 PM - Rahim: Pathalam 25000\r\nJamal ke bolo\r\nbKash e nibe\r\n\r\n3/5/26, 2:32 PM - Karim: \r\n';
    const messages = parseWhatsAppChat(chat);
    expect(messages.map((m) => [m.sender, m.text])).toEqual([
      ['Unknown', 'Messages are end-to-end encrypted.'],
      ['Rahim', 'Pathalam 25000\nJamal ke bolo\nbKash e nibe\n'],
      ['Karim', ''],
    ]);
    expect(messages[0].timestamp).toBeUndefined();
    expect(parseWhatsAppChat('')).toEqual([]);
  });

  it.each<[string, string[], 'day-first' | 'month-first', number[][]]>([
    // A day above 12 anywhere settles day first for every stamp of the file.
    ['a day above 12 later in the file', ['02/01/2025, 08:00 - A: x', '13/01/2025, 09:00 - B: y'], 'day-first', [[2025, 1, 2, 8], [2025, 1, 13, 9]]],
    ['a second field above 12', ['02/01/2025, 08:00 - A: x', '02/13/2025, 09:00 - B: y'], 'month-first', [[2025, 2, 1, 8], [2025, 2, 13, 9]]],
    // Every stamp ambiguous: the order that keeps the messages in file order; day first when both do.
    ['all ambiguous, month first keeps file order', ['01/02/2025, 08:00 - A: x', '03/01/2025, 09:00 - B: y'], 'month-first', [[2025, 1, 2, 8], [2025, 3, 1, 9]]],
    ['all ambiguous, day first keeps file order', ['02/01/2025, 08:00 - A: x', '01/03/2025, 09:00 - B: y'], 'day-first', [[2025, 1, 2, 8], [2025, 3, 1, 9]]],
    ['all ambiguous, both keep file order', ['01/01/2025, 08:00 - A: x', '02/02/2025, 09:00 - B: y'], 'day-first', [[2025, 1, 1, 8], [2025, 2, 2, 9]]],
  ])('decides the date order once per file: %s', (_case, lines, order, expected) => {
    const chat = readWhatsAppChat(lines.join('\n'));
    expect(chat.dateOrder).toBe(order);
    expect(chat.messages.map((m) => m.timestamp)).toEqual(expected.map(([y, mo, d, h]) => local(y, mo, d, h, 0)));
  });

  it('ignores invisible direction marks at the start of a line (iOS attachments)', () => {
    const chat = [
      '[01/01/2025, 00:00:01] Rahim: Taka pathao',
      '\u200e[01/01/2025, 00:00:05] Karim: \u200e<attached: 00000012-PHOTO-2025-01-01-00-00-05.jpg>',
      '\u200f[01/01/2025, 00:00:09] Karim: \u202aok',
    ].join('\n');
    const messages = parseWhatsAppChat(chat);
    expect(messages.map((m) => [m.sender, m.timestamp])).toEqual([
      ['Rahim', local(2025, 1, 1, 0, 0, 1)],
      ['Karim', local(2025, 1, 1, 0, 0, 5)],
      ['Karim', local(2025, 1, 1, 0, 0, 9)],
    ]);
    expect(messages[1].text).toBe('\u200e<attached: 00000012-PHOTO-2025-01-01-00-00-05.jpg>');
  });

  it('reads no stamp the engine would guess at', () => {
    expect(parseWhatsAppTimestamp('Dec 31 2023 10:15')).toBeNull();
    expect(parseWhatsAppTimestamp('12/31/23 10:61')).toBeNull();
  });
});
