// @vitest-environment jsdom
import { cleanup, configure, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MoneyFlowTraceView } from './MoneyFlowTraceView';
import { loadNagad, mountWithStatements, nagadRow } from './testing/statementHarness';

configure({ asyncUtilTimeout: 10_000 });
afterEach(cleanup);
vi.spyOn(console, 'error').mockImplementation(() => {});

const props = { currentViewId: 'nagadMoneyFlowTrace', setActiveView: () => {}, navigateToView: () => {} };
const now = Date.now();
const ago = (hours: number) => new Date(now - hours * 3_600_000);
// The hub account pays 25 accounts (25 paths); one payment is two days old.
const rows = () => [
  ...Array.from({ length: 25 }, (_, i) => nagadRow('01711000000', `0181${String(i).padStart(7, '0')}`, 'DEBIT', 1000 + i, ago(i === 0 ? 48 : 1))),
  nagadRow('01811000000', '01711000000', 'DEBIT', 5000, ago(2)),
];

function open() {
  const h = mountWithStatements(<MoneyFlowTraceView {...props} />);
  loadNagad(h.stores, rows());
  return h;
}
const generate = (account: string) => {
  fireEvent.change(screen.getByPlaceholderText('017XXXXXXXX'), { target: { value: account } });
  fireEvent.click(screen.getByRole('button', { name: 'Generate Trace' }));
};

describe('MoneyFlowTraceView', { timeout: 30_000 }, () => {
  it('asks for statements while none are loaded', () => {
    mountWithStatements(<MoneyFlowTraceView {...props} />);
    expect(screen.getByTestId('fraud-empty').textContent).toContain('Money Flow Trace ব্যবহার করতে');
  });

  it('does nothing for an empty account, and shows one node and nothing else for an account without movements', async () => {
    open();
    await screen.findByRole('button', { name: 'Generate Trace' });
    generate('   ');
    expect(screen.queryByTestId('trace-result')).toBeNull();
    generate('01999999999');
    expect(screen.getByTestId('trace-summary').textContent).toBe('01999999999 · টাকা কোথায় গেছে · BDT 0 · 1 নোড · 0 এজ');
    expect(screen.getByTestId('trace-paths').querySelectorAll('li')).toHaveLength(0);
  });

  it('lists 20 of 25 paths, switches direction, and keeps to the last 24 hours when asked', async () => {
    open();
    await screen.findByRole('button', { name: 'Generate Trace' });
    generate('01711000000');
    const paths = screen.getByTestId('trace-paths');
    expect(paths.querySelectorAll('li')).toHaveLength(20);
    expect(paths.textContent).toContain('+ 5 more paths');
    expect(screen.getByTestId('trace-result').textContent).toContain('Split Flow: 1');
    expect(screen.getByTestId('trace-both').textContent).toContain('Backward BDT 0 | 1 nodes');
    fireEvent.click(screen.getByRole('button', { name: '← টাকা কোথা থেকে এসেছে' }));
    expect(screen.getByTestId('trace-summary').textContent).toContain('টাকা কোথা থেকে এসেছে');
    fireEvent.change(screen.getByDisplayValue('All Time'), { target: { value: '24h' } });
    fireEvent.click(screen.getByRole('button', { name: 'Generate Trace' }));
    // A new result starts on the forward trace, without the two-day-old payment.
    expect(screen.getByTestId('trace-summary').textContent).toContain('· 25 নোড · 24 এজ');
  });

  it('opens on the backward result when that direction is chosen, and draws the Sankey diagram', async () => {
    open();
    await screen.findByRole('button', { name: 'Generate Trace' });
    fireEvent.change(screen.getByDisplayValue('Forward (টাকা কোথায় গেছে)'), { target: { value: 'backward' } });
    generate('01711000000');
    expect(screen.getByTestId('trace-summary').textContent).toBe('01711000000 · টাকা কোথা থেকে এসেছে · BDT 0 · 1 নোড · 0 এজ');
    fireEvent.click(screen.getByRole('button', { name: '→ টাকা কোথায় গেছে' }));
    fireEvent.click(screen.getByRole('button', { name: 'Sankey' }));
    const sankey = screen.getByTestId('trace-sankey');
    expect(sankey.querySelectorAll('path')).toHaveLength(25);
    expect(within(sankey).getByText('01711000000').tagName).toBe('text');
    expect(within(sankey).getByTestId('sankey-legend').textContent).toContain('লাইন মোটা = বেশি টাকা');
  });
});
