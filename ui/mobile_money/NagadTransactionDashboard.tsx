// The Nagad transaction dashboard: cards, daily volume, balance trend and
// distributions, each chart with its own CSV export.
import { useMemo } from 'react';
import { useNagadContext } from './StatementContexts';
import { formatMoney } from './amountForms';
import { BalanceChart, ChartCard, DailyChart, datePart, Empty, exportChart, message, NAGAD_COLOURS, PieCard, StatCard } from './StatementDashboardParts';
import { nagadDashboard, withTooltipDate } from './statementDashboard';
import './mobileMoney.css';
import { StatementSearchChips } from './StatementSearchChips';

export function NagadTransactionDashboard() {
  const { uploadedNagadFiles, globallyFilteredNagadRecords: records, isLoading } = useNagadContext();
  const d = useMemo(() => nagadDashboard(records), [records]);
  if (isLoading && uploadedNagadFiles.length === 0) return message('Loading Nagad Dashboard...');
  if (uploadedNagadFiles.length === 0) return message('Please upload Nagad statement files to view the transaction dashboard.');
  if (records.length === 0) {
    return (
      <div className="mm-view mm-empty">
        <StatementSearchChips sources={['nagad']} />
        <p>No Nagad records match the current filters. Please adjust filters to see the dashboard.</p>
      </div>
    );
  }
  const exp = (key: string, columns: string[], rows: ReadonlyArray<object> | (() => ReadonlyArray<object>)) => () =>
    exportChart('nagad', key, columns, (typeof rows === 'function' ? rows() : rows) as ReadonlyArray<Record<string, unknown>>);
  return (
    <div className="mm-view mm-dashboard" data-testid="nagad-dashboard">
      <div>
        <h2>Nagad Transaction Dashboard</h2>
        <p className="mm-sub">Summary and trends from Nagad transaction data.</p>
        <StatementSearchChips sources={['nagad']} />
        <p className="mm-sub" data-testid="mm-count-note">Total Transactions counts the rows of the selected statements: a transfer between two loaded statements is in both (the MFS overview and fraud views count it once).</p>
      </div>
      <div className="mm-cards">
        <StatCard title="Total Transactions" value={d.totalTransactions.toLocaleString()} accent={NAGAD_COLOURS[0]} />
        <StatCard title="Total Credit" value={formatMoney(d.totalCredit)} accent={NAGAD_COLOURS[1]} />
        <StatCard title="Total Debit" value={formatMoney(d.totalDebit)} accent={NAGAD_COLOURS[3]} />
        <StatCard title="Net Flow" value={formatMoney(d.netFlow)} accent={NAGAD_COLOURS[4]} />
        <StatCard title="Unique Partners" value={d.uniquePartners.toLocaleString()} accent={NAGAD_COLOURS[2]} />
      </div>
      <p className="mm-sub" data-testid="mm-date-span">Data from {datePart(d.firstTime)} to {datePart(d.lastTime)}</p>
      <div className="mm-charts">
        <ChartCard title="Daily Transaction Volume"
          onExport={exp('DailyVolume', ['date', 'creditCount', 'debitCount', 'totalCount', 'creditAmount', 'debitAmount'], d.daily as unknown as Record<string, unknown>[])}>
          {d.daily.length === 0 ? <Empty text="No daily volume data." />
            : <DailyChart data={d.daily} bars={[['creditCount', 'Credit Cnt', NAGAD_COLOURS[1]], ['debitCount', 'Debit Cnt', NAGAD_COLOURS[3]]]}
              amounts={[['creditAmount', 'Credit Amount', '#047857'], ['debitAmount', 'Debit Amount', '#b91c1c']]} />}
        </ChartCard>
        <ChartCard title="Balance Trend" onExport={exp('BalanceTrend', d.balanceTrends.length > 1 ? ['tooltipDate', 'account', 'balance'] : ['tooltipDate', 'balance'], () => withTooltipDate(d.balanceTrend))}>
          {d.balanceTrends.every((t) => t.points.length < 2) ? <Empty text="Not enough data points for a balance trend." />
            : <BalanceChart series={d.balanceTrends} name="Available Balance" colours={NAGAD_COLOURS} />}
        </ChartCard>
        <ChartCard title="Transaction Type Distribution" onExport={exp('TxnTypeDist', ['name', 'value'], d.typeDistribution as unknown as Record<string, unknown>[])}>
          {d.typeDistribution.length === 0 ? <Empty text="No transaction type data." /> : <PieCard data={d.typeDistribution} colours={NAGAD_COLOURS} />}
        </ChartCard>
        <ChartCard title="Channel Distribution" onExport={exp('ChannelDist', ['name', 'value'], d.channelDistribution as unknown as Record<string, unknown>[])}>
          {d.channelDistribution.length === 0 ? <Empty text="No channel data." /> : <PieCard data={d.channelDistribution} colours={NAGAD_COLOURS.slice(2)} />}
        </ChartCard>
      </div>
    </div>
  );
}
