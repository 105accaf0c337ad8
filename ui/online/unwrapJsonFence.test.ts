import { describe, expect, it } from 'vitest';
import { unwrapJsonFence } from './unwrapJsonFence';

describe('unwrapJsonFence', () => {
  it.each([
    ['{"a":1}', { a: 1 }],
    ['  [1,2]  ', [1, 2]],
    ['```json\n{"a":1}\n```', { a: 1 }],
    ['```JSON\n{"a":1}```', { a: 1 }],
    ['```\n[true]\n```', [true]],
    ['```json {"a": 2} ```', { a: 2 }],
    ['\n\n```json\n  {"nested": {"b": "x"}}  \n```\n', { nested: { b: 'x' } }],
    ['```json_v2\n"text"\n```', 'text'],
  ])('%j', (answer, expected) => {
    expect(unwrapJsonFence(answer)).toEqual(expected);
  });

  it.each([
    ['Here you go:\n```json\n{"a":1}\n```'], // text before the fence: parsed as it stands
    ['```json\n```'], // empty content leaves the text as it is
    ['```json\n{"a":1}\n``` trailing'],
    ['not json'],
  ])('fails on %j', (answer) => {
    expect(() => unwrapJsonFence(answer)).toThrow(SyntaxError);
  });
});
