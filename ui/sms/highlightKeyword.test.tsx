import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { highlightKeyword } from './highlightKeyword';

const html = (text: string, keyword: string) => renderToStaticMarkup(<p>{highlightKeyword(text, keyword)}</p>);

describe('highlightKeyword', () => {
  it.each([
    ['Taka pathiye dao, taka lagbe', 'TAKA', '<p><mark>Taka</mark> pathiye dao, <mark>taka</mark> lagbe</p>'],
    ['aaaa', 'aa', '<p><mark>aa</mark><mark>aa</mark></p>'],
    ['aaa', 'aa', '<p><mark>aa</mark>a</p>'],
    ['A+B and a+b', 'a+b', '<p><mark>A+B</mark> and <mark>a+b</mark></p>'],
    ['(.*) or (.*)', '(.*)', '<p><mark>(.*)</mark> or <mark>(.*)</mark></p>'],
    ['<b onmouseover="x()">bold</b>', 'bold', '<p>&lt;b onmouseover=&quot;x()&quot;&gt;<mark>bold</mark>&lt;/b&gt;</p>'],
    ['টাকা পাঠাও টাকা', 'টাকা', '<p><mark>টাকা</mark> পাঠাও <mark>টাকা</mark></p>'],
    ['İstanbul istanbul', 'istanbul', '<p>İstanbul <mark>istanbul</mark></p>'],
    ['no match here', 'xyz', '<p>no match here</p>'],
    ['keyword empty', '', '<p>keyword empty</p>'],
  ])('%j with %j', (text, keyword, out) => expect(html(text, keyword)).toBe(out));
});
