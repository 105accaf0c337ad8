import { describe, expect, it } from 'vitest';
import { buildSmsFlaggingPrompt, contentSnippet, readFlaggingAnswer, sortFlagged, type FlaggedSms } from './smsFlagging';

describe('SMS flagging answers', () => {
  it('takes only the fields the view uses, and the message id wins over one in the answer', () => {
    const answer = '```json\n{"smsId": "x", "isFlagged": true, "flagType": "violent", "category": "Criminal", "reason": "threat", "html": "<b>"}\n```';
    expect(readFlaggingAnswer(answer, 'sms-1')).toEqual({ smsId: 'sms-1', isFlagged: true, flagType: 'violent', category: 'Criminal', reason: 'threat' });
    // Unknown values are dropped, not shown.
    expect(readFlaggingAnswer('{"isFlagged": "yes", "flagType": "rude", "category": "Spam", "reason": 5}', 'a')).toEqual({ smsId: 'a', isFlagged: false });
  });

  it.each([['not json'], ['[1,2]'], ['null'], ['"text"']])('refuses %j', (answer) => expect(() => readFlaggingAnswer(answer, 'a')).toThrow());

  it('ends the prompt with the message in quotes', () => {
    expect(buildSmsFlaggingPrompt('Kal dekha hobe')).toMatch(/SMS Content:\n"Kal dekha hobe"$/);
  });

  it('sorts flagged messages first when ascending by the flag, and cuts snippets at 50 characters', () => {
    const row = (id: string, isFlagged: boolean) => ({ id, Content: id, aiAnalysis: { smsId: id, isFlagged } }) as FlaggedSms;
    const rows = [row('a', false), row('b', true), row('c', false), row('d', true)];
    expect(sortFlagged(rows, { key: 'aiFlagged', dir: 'asc' }).map((r) => r.id)).toEqual(['b', 'd', 'a', 'c']);
    expect(contentSnippet('x'.repeat(50))).toBe('x'.repeat(50));
    expect(contentSnippet('টাকা'.repeat(20))).toBe(`${Array.from('টাকা'.repeat(20)).slice(0, 50).join('')}...`);
  });
});
