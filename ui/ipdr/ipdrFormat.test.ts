import { describe, expect, it } from 'vitest';
import { extractHostname, extractHostnameBasic, formatBytes, formatBytesOrNA, ipdrColumnField } from './ipdrFormat';

describe('formatBytes', () => {
  it.each([
    [0, '0 Bytes'], [undefined, '0 Bytes'], ['12', '0 Bytes'], [Number.NaN, '0 Bytes'],
    [0.5, '0.5 Bytes'], [1, '1 Bytes'], [1000, '1000 Bytes'], [1023, '1023 Bytes'], [1024, '1 KB'], [1536, '1.5 KB'],
    [1048576, '1 MB'], [1.5 * 1024 ** 3, '1.5 GB'], [1024 ** 4, '1 TB'], [1024 ** 5, '1024 TB'], [3 * 1024 ** 6, '3145728 TB'],
    [-1536, '-1.5 KB'],
  ])('%j -> %j', (bytes, text) => expect(formatBytes(bytes)).toBe(text));

  it('takes the decimals, a negative count as 0', () => {
    expect(formatBytes(1234567, 3)).toBe('1.177 MB');
    expect(formatBytes(1536, -1)).toBe('2 KB');
  });

  it.each([[undefined, 'N/A'], ['x', 'N/A'], [0, '0 Bytes'], [1536, '1.5 KB']])('formatBytesOrNA(%j) -> %j', (b, t) => expect(formatBytesOrNA(b)).toBe(t));
});

describe('extractHostname', () => {
  it.each([
    ['https://www.Example.com:8443/path?q=1', 'example.com'],
    ['WWW.Prothomalo.COM/news/today', 'prothomalo.com'],
    ['http://user:secret@mail.example.org:25/', 'mail.example.org'],
    ['http://157.240.1.35:443/x', '157.240.1.35'],
    ['http://[2001:db8::1]:80/', '[2001:db8::1]'],
    ['  web.whatsapp.com  ', 'web.whatsapp.com'],
    ['facebook', 'facebook'],
    ['/static/app.js', '/static/app.js'],
    ['two words.com', 'two words.com'],
    ['app.bka.sh', 'app.bka.sh'],
    // The parse fails (port out of range): the leading host token stands.
    ['www.bad-port.com:99999/x', 'bad-port.com'],
    ['http://exa mple.com', 'http://exa mple.com'],
    [undefined, undefined], ['   ', undefined], [42, undefined],
  ])('%j -> %j', (url, host) => expect(extractHostname(url)).toBe(host));

  it('keeps the input when the parse fails in the basic form', () => {
    expect(extractHostnameBasic('www.bad-port.com:99999/x')).toBe('www.bad-port.com:99999/x');
    expect(extractHostnameBasic('www.youtube.com/watch')).toBe('youtube.com');
  });

  it.each([['Start Time', 'startTime'], ['uplink traffic(byte)', 'uplinkTrafficByte'], ['session start', 'startTime'], ['Zone Name', 'zone_name']])(
    'column %j shows field %j', (header, field) => expect(ipdrColumnField(header)).toBe(field),
  );
});
