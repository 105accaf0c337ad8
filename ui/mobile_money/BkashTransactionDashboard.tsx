// The bKash transaction dashboard: cards, daily volume, balance trend and
// distributions, each chart with its own CSV export.
import { useMemo } from 'react';
import { useBkashContext } from './StatementContexts';
import { formatMoney } from './amountForms';
import { BalanceChart, BKASH_COLOURS, ChartCard, DailyChart, datePart, Empty, exportChart, message, PieCard, StatCard, TopChart } from './StatementDashboardParts';
import { bkashDashboard, withTooltipDate } from './statementDashboard';
import { bkashOwnersByFile } from './statementAccounts';
import './mobileMoney.css';
import { StatementSearchChips } from './StatementSearchChips';

// Lines of several accounts in colours far apart (the palette's neighbours are all pinks and reds).
const BALANCE_COLOURS = [0, 5, 4, 2, 6, 3].map((i) => BKASH_COLOURS[i]);

export function BkashTransactionDashboard() {
  const { uploadedBkashFiles, globallyFilteredBkashRecords: records, allBkashRecords, isLoading } = useBkashContext();
  const owners = useMemo(() => bkashOwnersByFile(allBkashRecords), [allBkashRecords]);
  const d = useMemo(() => bkashDashboard(records, owners), [records, owners]);
  if (isLoading && uploadedBkashFiles.length === 0) return message('Loading bKash Dashboard...');
  if (uploadedBkashFiles.length === 0) return message('Please upload bKash statement files to view the transaction dashboard.');
  if (records.length === 0) {
    return (
      <div className="mm-view mm-empty">
        <StatementSearchChips sources={['bkash']} />
        <p>No bKash records match the current filters. Please adjust or clear filters.</p>
      </div>
    );
  }
  const exp = (key: string, columns: string[], rows: ReadonlyArray<object> | (() => ReadonlyArray<object>)) => () =>
    exportChart('bkash', key, columns, (typeof rows === 'function' ? rows() : rows) as ReadonlyArray<Record<string, unknown>>);
  return (
    <div className="mm-view mm-dashboard" data-testid="bkash-dashboard">
      <div>
        <h2>bKash Transaction Dashboard</h2>
        <p className="mm-sub">Summary and trends from bKash transaction data.</p>
        <StatementSearchChips sources={['bkash']} />
        <p className="mm-sub" data-testid="mm-count-note">Total Transactions counts the rows of the selected statements: a transfer between two loaded statements is in both (the MFS overview and fraud views count it once).</p>
      </div>
      <div className="mm-cards">
        <StatCard title="Total Transactions" value={d.totalTransactions.toLocaleString()} accent={BKASH_COLOURS[0]} />
        <StatCard title="Total Sent" value={formatMoney(d.totalSent)} accent={BKASH_COLOURS[1]} />
        <StatCard title="Total Received" value={formatMoney(d.totalReceived)} accent={BKASH_COLOURS[4]} />
        <StatCard title="Net Flow" value={formatMoney(d.netFlow)} accent={BKASH_COLOURS[6]} />
        <StatCard title="Unique Partners" value={d.uniquePartners.toLocaleString()} accent={BKASH_COLOURS[5]} />
      </div>
      <p className="mm-sub" data-testid="mm-date-span">Data from {datePart(d.firstTime)} to {datePart(d.lastTime)}</p>
      <div className="mm-charts">
        <ChartCard title="Daily Transactions"
          onExport={exp('DailyVolume', ['date', 'sentCount', 'receivedCount', 'totalCount', 'sentAmount', 'receivedAmount'], d.daily as unknown as Record<string, unknown>[])}>
          {d.daily.length === 0 ? <Empty text="No daily volume data." />
            : <DailyChart data={d.daily} bars={[['sentCount', 'Sent Cnt', BKASH_COLOURS[1]], ['receivedCount', 'Rcvd Cnt', BKASH_COLOURS[4]]]}
              amounts={[['sentAmount', 'Sent Amount', '#b91c1c'], ['receivedAmount', 'Received Amount', '#15803d']]} />}
        </ChartCard>
        <ChartCard title="Balance Trend" onExport={exp('BalanceTrend', d.balanceTrends.length > 1 ? ['tooltipDate', 'account', 'balance'] : ['tooltipDate', 'balance'], () => withTooltipDate(d.balanceTrend))}>
          {d.balanceTrends.every((t) => t.points.length < 2) ? <Empty text="Not enough data for balance trend." />
            : <BalanceChart series={d.balanceTrends} name="Balance" colours={BALANCE_COLOURS} />}
        </ChartCard>
        <ChartCard title="Transaction Type Distribution" onExport={exp('TxnTypeDist', ['name', 'value'], d.typeDistribution as unknown as Record<string, unknown>[])}>
          {d.typeDistribution.length === 0 ? <Empty text="No transaction type data." /> : <PieCard data={d.typeDistribution} colours={BKASH_COLOURS} />}
        </ChartCard>
        <ChartCard title="Top Senders (by Txn Count)" onExport={exp('TopSenders', ['name', 'count', 'volume'], d.topSenders as unknown as Record<string, unknown>[])}>
          {d.topSenders.length === 0 ? <Empty text="No sender data." /> : <TopChart data={d.topSenders} colour={BKASH_COLOURS[1]} />}
        </ChartCard>
        <ChartCard title="Top Receivers (by Txn Count)" onExport={exp('TopReceivers', ['name', 'count', 'volume'], d.topReceivers as unknown as Record<string, unknown>[])}>
          {d.topReceivers.length === 0 ? <Empty text="No receiver data." /> : <TopChart data={d.topReceivers} colour={BKASH_COLOURS[4]} />}
        </ChartCard>
      </div>
    </div>
  );
}
