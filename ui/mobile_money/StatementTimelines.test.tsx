// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useEffect } from 'react';
import { BkashTransactionTimeline } from './BkashTransactionTimeline';
import { NagadTransactionTimeline } from './NagadTransactionTimeline';
import { BkashProvider, NagadProvider, useBkashContext, useNagadContext } from './StatementContexts';
import { bkashRow, nagadRow, statementFile } from './testing/statementFixtures';

afterEach(cleanup);

function Load() {
  const b = useBkashContext();
  const n = useNagadContext();
  useEffect(() => {
    b.addBkashFile(statementFile('b1', [bkashRow({ sourceFileId: 'b1' }), bkashRow({ sourceFileId: 'b1' })]));
    b.addBkashFile(statementFile('b2', [bkashRow({ sourceFileId: 'b2' }), bkashRow({ sourceFileId: 'b2' }), bkashRow({ sourceFileId: 'b2' })]));
    n.addNagadFile(statementFile('n1', [nagadRow({ sourceFileId: 'n1' })]));
    n.addNagadFile(statementFile('n2', [nagadRow({ sourceFileId: 'n2' }), nagadRow({ sourceFileId: 'n2' })]));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return null;
}

describe('transaction timelines', () => {
  it('show the records of every selected file, not only the grid\'s active tab', async () => {
    await act(async () => {
      render(<NagadProvider><BkashProvider><Load /><BkashTransactionTimeline /><NagadTransactionTimeline /></BkashProvider></NagadProvider>);
    });
    expect(screen.getByText('bKash Transaction Timeline (5) (Across 2 files)')).toBeTruthy();
    expect(screen.getByText('Nagad Transaction Timeline (3)')).toBeTruthy();
    expect(screen.getByTestId('bkash-timeline').querySelectorAll('tbody tr')).toHaveLength(5);
  });
});
