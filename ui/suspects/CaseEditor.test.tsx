// @vitest-environment jsdom
// Entries typed into a suspect's lists reach the saved case, whether or not
// "Add" was pressed.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { InvestigationFile } from '../records/investigationFileTypes';
import { CaseEditor } from './CaseEditor';
import { normalizeCaseSuspect } from './investigationFiles';

afterEach(cleanup);

const caseWith = (suspects: number): InvestigationFile => ({
  id: 'c1', caseName: 'Case', caseNumber: '', status: 'Open', folderName: '', assignedOfficer: '', summary: '',
  suspects: Array.from({ length: suspects }, (_, i) => ({ ...normalizeCaseSuspect({ id: `s${i}` }), name: `Suspect ${i + 1}` })),
  tasks: [], activityTimeline: [], createdAt: '2026-03-01T00:00:00.000Z', updatedAt: '2026-03-01T00:00:00.000Z', isShared: false, isOwner: true,
});

function editAndSave(suspects: number, typing: (boxes: (placeholder: string) => HTMLElement[]) => void): InvestigationFile {
  const onSave = vi.fn();
  render(<CaseEditor initial={caseWith(suspects)} onSave={onSave} onCancel={() => {}} />);
  typing((p) => screen.getAllByPlaceholderText(p));
  fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
  expect(onSave).toHaveBeenCalledTimes(1);
  return onSave.mock.calls[0][0] as InvestigationFile;
}

const type = (el: HTMLElement, text: string) => fireEvent.change(el, { target: { value: text } });

describe('the case editor keeps typed entries', () => {
  it.each([
    ['MSISDN', 'Enter MSISDN', 'msisdns', ' 01711223344 ', '01711223344'],
    ['IMEI', 'Enter IMEI', 'imeis', '356789012345678', '356789012345678'],
    ['Nagad number', 'Enter Nagad number', 'nagadNumbers', '01819556677', '01819556677'],
  ] as const)('saves a %s typed but not added', (_, placeholder, key, typed, stored) => {
    const saved = editAndSave(1, (boxes) => type(boxes(placeholder)[0], typed));
    expect(saved.suspects[0][key]).toEqual([stored]);
  });

  it('adds a confirmed entry once and the pending one of another suspect to that suspect', () => {
    const saved = editAndSave(2, (boxes) => {
      type(boxes('Enter MSISDN')[0], '01711223344');
      fireEvent.click(screen.getAllByRole('button', { name: 'Add' })[0]);
      type(boxes('Enter MSISDN')[1], '01713667788');
      type(boxes('Enter IMEI')[1], '   ');
    });
    expect(saved.suspects.map((s) => [s.msisdns, s.imeis])).toEqual([[['01711223344'], []], [['01713667788'], []]]);
  });
});
