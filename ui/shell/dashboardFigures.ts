// The dashboard's source cards and totals, from the stores' counts. Every
// source the total counts has its card, so "Data Sources Active" and "Total
// Records" count the same sources. Pure.

/** What the dashboard reads from the stores. */
export interface DashboardCounts {
  cdr: number;
  ipdr: number;
  lac: number;
  sms: number;
  voip: number;
  /** Distinct mobile-money transfers: a transfer both parties' statements show is one. */
  mobileFinanceTransfers: number;
  /** The statement rows behind them. */
  mobileFinanceRows: number;
  whatsappMessages: number;
}

export interface DashboardCard {
  title: string;
  view: string;
  icon: string;
  count: number;
  /** What the card counts, where its figure is not simply the records. */
  note?: string;
}

export interface DashboardFigures {
  cards: DashboardCard[];
  /** Records of every source as loaded (statement rows, not transfers). */
  totalRecords: number;
  activeSources: number;
  sources: number;
}

const grouped = (n: number) => n.toLocaleString();

export function dashboardFigures(c: DashboardCounts): DashboardFigures {
  const paired = c.mobileFinanceRows - c.mobileFinanceTransfers;
  const cards: DashboardCard[] = [
    { title: 'CDR Records', view: 'data', icon: 'phone', count: c.cdr },
    { title: 'IPDR Records', view: 'ipdrAnalysis', icon: 'globe', count: c.ipdr },
    { title: 'LAC Records', view: 'lacAnalysis', icon: 'radio', count: c.lac },
    { title: 'SMS Records', view: 'smsAnalysis', icon: 'message', count: c.sms },
    { title: 'VoIP Records', view: 'ipNumberAnalysis', icon: 'network', count: c.voip },
    {
      title: 'Mobile Finance', view: 'mobileFinanceAnalysis', icon: 'wallet', count: c.mobileFinanceTransfers,
      note: paired > 0 ? `transfers from ${grouped(c.mobileFinanceRows)} statement rows (${grouped(paired)} in both parties' statements, counted once)` : 'transfers',
    },
    { title: 'WhatsApp Messages', view: 'whatsappAnalysis', icon: 'chat', count: c.whatsappMessages },
  ];
  const rowsOf = (card: DashboardCard) => (card.view === 'mobileFinanceAnalysis' ? c.mobileFinanceRows : card.count);
  return {
    cards,
    totalRecords: cards.reduce((n, card) => n + rowsOf(card), 0),
    // A source has data when it holds records, whatever its card counts.
    activeSources: cards.filter((card) => rowsOf(card) > 0).length,
    sources: cards.length,
  };
}
