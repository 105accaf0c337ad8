import { describe, expect, it } from 'vitest';
import { dashboardFigures, type DashboardCounts } from './dashboardFigures';

const none: DashboardCounts = { cdr: 0, ipdr: 0, lac: 0, sms: 0, voip: 0, mobileFinanceTransfers: 0, mobileFinanceRows: 0, whatsappMessages: 0 };

describe('dashboard figures', () => {
  it.each([
    ['nothing loaded', {}, 0, 0],
    ['only a chat: its messages are records and it is a source', { whatsappMessages: 9 }, 9, 1],
    ['only Roket rows', { mobileFinanceTransfers: 4, mobileFinanceRows: 4 }, 4, 1],
    ['every source', { cdr: 2208, ipdr: 300, lac: 60, sms: 93, voip: 40, mobileFinanceTransfers: 57, mobileFinanceRows: 58, whatsappMessages: 9 }, 2768, 7],
  ] as const)('%s', (_, counts, records, active) => {
    const f = dashboardFigures({ ...none, ...counts });
    expect([f.totalRecords, f.activeSources, f.sources]).toEqual([records, active, 7]);
    // Every source the total counts has its card.
    expect(f.cards).toHaveLength(f.sources);
  });

  it('shows transfers on the money card and says how many statement rows are behind them', () => {
    const card = dashboardFigures({ ...none, mobileFinanceTransfers: 57, mobileFinanceRows: 58 }).cards.find((c) => c.title === 'Mobile Finance')!;
    expect(card.count).toBe(57);
    expect(card.note).toBe("transfers from 58 statement rows (1 in both parties' statements, counted once)");
  });
});
