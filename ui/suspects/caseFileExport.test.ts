import { describe, expect, it } from 'vitest';
import { caseMatchesSearch, cleanCaseForSave, parseCaseJson, sortCases } from './caseFileExport';
import { completeNewFile, normalizeCaseSuspect } from './investigationFiles';
import type { InvestigationFile } from '../records/investigationFileTypes';

const file = (caseName: string, status: InvestigationFile['status']) => ({ ...completeNewFile({ caseName }), status });

describe('case files', () => {
  it('sorts by status ascending: Open, Closed, Cold', () => {
    const sorted = sortCases([file('a', 'Cold'), file('b', 'Open'), file('c', 'Closed')], 'status', false);
    expect(sorted.map((f) => f.status)).toEqual(['Open', 'Closed', 'Cold']);
  });

  it.each([
    ['{"files": [{"caseNumber": "X"}]}', []],
    ['[{"caseName": "A", "status": "Weird"}]', [{ caseName: 'A', caseNumber: '', status: 'Open', summary: '', suspects: [] }]],
    ['{"exportDate": "x", "files": [{"caseName": "B", "caseNumber": "7", "status": "Cold", "summary": "s"}]}', [{ caseName: 'B', caseNumber: '7', status: 'Cold', summary: 's', suspects: [] }]],
    ['{"other": 1}', []],
  ])('imports %s', (text, expected) => {
    expect(parseCaseJson(text)).toEqual(expected);
  });

  it('completes imported suspects with every list', () => {
    const [c] = parseCaseJson('{"files": [{"caseName": "A", "suspects": [{"name": "S", "msisdns": ["1"]}, 5]}]}');
    expect(c.suspects!.map((s) => [s.name, s.msisdns, s.gmailAddresses, s.nid])).toEqual([
      ['S', ['1'], [], ''],
      ['', [], [], ''],
    ]);
  });

  it('refuses unreadable JSON', () => {
    expect(() => parseCaseJson('{nope')).toThrow();
  });

  it('trims suspect lists on save and drops emptied entries', () => {
    const f = completeNewFile({ caseName: 'x', suspects: [{ ...normalizeCaseSuspect({ name: 'S' }), msisdns: [' 123 ', '', '  '] }] });
    expect(cleanCaseForSave(f).suspects[0].msisdns).toEqual(['123']);
  });

  it('searches names, numbers and suspects', () => {
    const f = completeNewFile({ caseName: 'Dhaka Heist', caseNumber: 'CN-9', suspects: [{ ...normalizeCaseSuspect({ name: 'Rafiq' }), imeis: ['35678'] }] });
    expect(['heist', 'cn-9', 'RAFIQ', '3567', ''].map((q) => caseMatchesSearch(f, q))).toEqual([true, true, true, true, true]);
    expect(caseMatchesSearch(f, 'zzz')).toBe(false);
  });
});
