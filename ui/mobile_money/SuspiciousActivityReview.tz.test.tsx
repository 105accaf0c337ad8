// @vitest-environment jsdom
// The AI review against a loopback fake provider: fenced, bare, malformed
// and failing answers, and the summaries that are sent.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useFakeAiProvider } from '../base/testing/fakeAiProvider';
import { BkashProvider, NagadProvider, useNagadContext } from './StatementContexts';
import { BkashSuspiciousActivity } from './BkashSuspiciousActivity';
import { NagadSuspiciousActivity } from './NagadSuspiciousActivity';
import { buildBkashAiSummary, buildNagadAiSummary, checkInsights } from './suspiciousActivity';
import { bkashRow, nagadRow, statementFile } from './testing/statementFixtures';

const ai = useFakeAiProvider({ errorStatus: 'INVALID_ARGUMENT' });

beforeAll(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  ai.prompts.length = 0;
});

const dhaka = (d: string) => `${d}T10:00:00+06:00`;
const nagadRecords = Array.from({ length: 8 }, (_, i) => nagadRow({
  TXN_ID: `N${i}`, TXN_TYPE: i % 2 ? 'Send Money' : 'Cash In', STATEMENT_FOR_ACC: '01711223344', TXN_WITH_ACC: i === 7 ? 'SYSTEM' : `0181955667${i % 3}`,
  CHANNEL: 'APP', TXN_TYPE_DR_CR: i % 2 ? 'DEBIT' : 'CREDIT', TXN_AMT: 1000 + i, TXN_DATE_TIME: dhaka('2026-03-05'),
}));

function LoadedNagad({ children }: { children: ReactNode }) {
  const { addNagadFile, uploadedNagadFiles } = useNagadContext();
  useEffect(() => {
    if (uploadedNagadFiles.length === 0) addNagadFile(statementFile('n1', nagadRecords));
  }, [addNagadFile, uploadedNagadFiles.length]);
  return uploadedNagadFiles.length ? <>{children}</> : null;
}

const renderNagad = () => render(<NagadProvider><LoadedNagad><NagadSuspiciousActivity /></LoadedNagad></NagadProvider>);

describe('AI summaries', () => {
  it('summarises Nagad totals, top types, partners by volume without the operator, channels and the first 5 records', () => {
    const text = buildNagadAiSummary(nagadRecords);
    const lines = text.split('\n');
    expect(lines.slice(0, 6)).toEqual([
      '- Total Nagad Transactions for Analysis: 8',
      '- Overall Total Amount Credited to Statement Account: BDT 4012.00',
      '- Overall Total Amount Debited from Statement Account: BDT 4016.00',
      '- Top Transaction Types: Cash In (4), Send Money (4)',
      '- Top Interacting Accounts (by volume): 01819556670 (3 txns, BDT 3009.00); 01819556672 (2 txns, BDT 2007.00); 01819556671 (2 txns, BDT 2005.00)',
      '- Top Channels Used: APP (8)',
    ]);
    expect(lines[7]).toBe('- Sample Records (first few): ');
    expect(lines.slice(8)).toHaveLength(5);
    expect(lines[8]).toMatch(/^  \{txnId: N0, type: Cash In, statementAcc: 01711223344, partnerAcc: 01819556670, direction: CREDIT, amount: BDT 1000\.00, time: \d\d\/03\/2026 \d\d:00:00\}$/);
    expect(buildNagadAiSummary(nagadRecords.slice(0, 3)).split('\n').filter((l) => l.startsWith('  {'))).toHaveLength(3);
    expect(buildNagadAiSummary([])).toBe('No Nagad transaction data available for analysis.');
  });

  it('summarises bKash senders and receivers by volume', () => {
    const rows = [
      bkashRow({ trxId: 'B1', trxType: 'Send Money', sender: 'A', receiver: 'B', transactedAmount: 500, transactionDirection: 'DEBIT' }),
      bkashRow({ trxId: 'B2', trxType: 'Cash In', sender: 'C', receiver: 'A', transactedAmount: 900, transactionDirection: 'CREDIT' }),
      bkashRow({ trxType: 'Payment', sender: 'A', transactedAmount: 0, transactionDirection: 'DEBIT' }),
    ];
    const lines = buildBkashAiSummary(rows).split('\n');
    expect(lines.slice(0, 6)).toEqual([
      '- Total bKash Transactions for Analysis: 3', '- Overall Total Amount Sent: BDT 500.00', '- Overall Total Amount Received: BDT 900.00',
      '- Top Transaction Types: Send Money (1), Cash In (1), Payment (1)', '- Top Senders (by volume): A (2 txns, BDT 500.00)', '- Top Receivers (by volume): A (1 txns, BDT 900.00)',
    ]);
    expect(lines[10]).toBe('  {trxId: N/A, type: Payment, sender: A, receiver: N/A, amount: BDT 0.00, time: N/A}');
  });

  it('keeps insights of the known severities and shows object values as JSON', () => {
    const kept = checkInsights([
      { title: 'a', description: 'd', severity: 'High', entitiesInvolved: ['x', { k: 1 }], suggestedAction: 's' },
      { title: 'b', description: 'd', severity: 'Critical', entitiesInvolved: [] },
      { title: 'c', description: 'd', severity: 'Low' },
    ], '');
    expect(kept).toEqual([{ title: 'a', description: 'd', severity: 'High', entitiesInvolved: ['x', '{"k":1}'], suggestedAction: 's' }]);
  });
});

describe('AI suspicious-activity view', { timeout: 20_000 }, () => {
  it('shows a fenced answer as cards, as text', async () => {
    ai.answer = {
      status: 200,
      text: '```json\n[{"title":"<b>Layering</b>","description":"Money passes through.","severity":"High","entitiesInvolved":["01819556670"],'
        + '"supportingData":{"hopCount":3,"window":{"hours":2}},"suggestedAction":"Freeze"},'
        + '{"title":"x","description":"y","severity":"Critical","entitiesInvolved":[]}]\n```',
    };
    renderNagad();
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze 8 Transactions' }));
    const card = await screen.findByTestId('mm-insight');
    expect(screen.getAllByTestId('mm-insight')).toHaveLength(1);
    expect(card.textContent).toContain('<b>Layering</b>');
    expect(card.querySelector('b')).toBeNull();
    expect(card.textContent).toContain('Severity: High');
    expect(card.textContent).toContain('Hop Count: 3');
    expect(card.textContent).toContain('Window: {"hours":2}');
    expect(screen.getByText('AI-Detected Suspicious Activities (1):')).toBeTruthy();
    expect(ai.prompts[0]).toContain('You are an expert financial fraud analyst specializing in Mobile Financial Services (MFS) like Nagad.');
    expect(ai.prompts[0]).toContain('- Total Nagad Transactions for Analysis: 8');
  });

  it.each([
    ['a bare empty list', '[]', 'AI analysis complete. No specific suspicious activities were flagged by the AI in this dataset.'],
    ['an object instead of a list', '{"title":"one"}', 'Received unexpected data format from AI. Expected an array of insights. Output: {"title":"one"}...'],
  ])('reads %s', async (_name, text, message) => {
    ai.answer = { status: 200, text };
    renderNagad();
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze 8 Transactions' }));
    expect(await screen.findByText(message)).toBeTruthy();
  });

  it('gives the friendly message for text around a fence and for a failing provider', async () => {
    ai.answer = { status: 200, text: 'Here you go:\n```json\n[]\n```' };
    renderNagad();
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze 8 Transactions' }));
    const box = await screen.findByRole('alert');
    expect(box.textContent).toMatch(/^AI Analysis Error/);
    expect(box.textContent).not.toContain('Here you go');
    cleanup();
    ai.answer = { status: 400, text: 'API key not valid' };
    renderNagad();
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze 8 Transactions' }));
    expect((await screen.findByRole('alert')).textContent).toMatch(/AI Analysis Error.+/);
  });

  it('asks for files before any data is loaded', () => {
    render(<BkashProvider><BkashSuspiciousActivity /></BkashProvider>);
    expect(screen.getByText('Please upload bKash statement files to enable AI-powered suspicious activity detection.')).toBeTruthy();
  });
});
