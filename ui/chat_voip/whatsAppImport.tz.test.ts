import { describe, expect, it } from 'vitest';
import { parseWhatsAppChat, parseWhatsAppTimestamp } from './whatsAppImport';

const local = (y: number, mo: number, d: number, h: number, mi: number, s = 0) => new Date(y, mo - 1, d, h, mi, s).toISOString();

describe('parseWhatsAppChat', () => {
  it.each([
    ['12/31/23, 10:15 PM - Rahim: hello', local(2023, 12, 31, 22, 15), 'Rahim', 'hello'],
    ['12/31/2023, 12:05 am - Rahim: midnight', local(2023, 12, 31, 0, 5), 'Rahim', 'midnight'],
    ['3/5/26, 22:15 - Karim: 24-hour', local(2026, 3, 5, 22, 15), 'Karim', '24-hour'],
    ['3/5/26 9:05:07 - Karim: seconds', local(2026, 3, 5, 9, 5, 7), 'Karim', 'seconds'],
    ['31/12/23, 22:15 - Rahim: hello', '31/12/23 22:15', 'Rahim', 'hello'],
    ['2024-01-05, 10:00 - Jamal: iso', local(2024, 1, 5, 10, 0), 'Jamal', 'iso'],
    ['[2024-01-05 10:00:00] Karim: ok', local(2024, 1, 5, 10, 0), 'Karim', 'ok'],
    ['[12/31/23, 10:15:30 PM] Karim: ios', local(2023, 12, 31, 22, 15, 30), 'Karim', 'ios'],
    ['2/30/24, 10:00 - Rahim: no such day', '2/30/24 10:00', 'Rahim', 'no such day'],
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
      ['Karim', '\n'],
    ]);
    expect(messages[0].timestamp).toBeUndefined();
    expect(parseWhatsAppChat('')).toEqual([]);
  });

  it('reads no stamp the engine would guess at', () => {
    expect(parseWhatsAppTimestamp('Dec 31 2023 10:15')).toBeNull();
    expect(parseWhatsAppTimestamp('12/31/23 10:61')).toBeNull();
  });
});
