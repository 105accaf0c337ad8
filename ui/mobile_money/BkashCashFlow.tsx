// bKash cash flow: cash in and cash out by agent and by day, over the
// globally filtered bKash records, each statement from its owner's side.
import { useMemo } from 'react';
import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { SortTable, type TableColumn } from '../base/SortTable';
import { useBkashContext } from './StatementContexts';
import { StatCard, dayLabel } from './StatementDashboardParts';
import { formatShortMoney } from './amountForms';
import { BkashServiceNotice } from './BkashServiceList';
import { bkashCashFlow, type AgentEntry, type CashFlowAccount } from './bkashServices';
import { bkashOwnersByFile } from './statementAccounts';
import './mobileMoney.css';

const agentColumns: TableColumn<AgentEntry>[] = [
  { label: 'Agent/Number', cell: (a) => a.agent },
  { label: 'Total Amount', cell: (a) => formatShortMoney(a.amount), cellClass: 'mm-num-cell' },
  { label: 'Count', cell: (a) => a.count, cellClass: 'mm-num-cell' },
];

const accountColumns: TableColumn<CashFlowAccount>[] = [
  { label: 'Statement Account', cell: (a) => a.account },
  { label: 'Cash In', cell: (a) => formatShortMoney(a.cashIn.total), cellClass: 'mm-num-cell' },
  { label: 'Cash-In Count', cell: (a) => a.cashIn.count, cellClass: 'mm-num-cell' },
  { label: 'Cash Out', cell: (a) => formatShortMoney(a.cashOut.total), cellClass: 'mm-num-cell' },
  { label: 'Cash-Out Count', cell: (a) => a.cashOut.count, cellClass: 'mm-num-cell' },
];

function AgentTable({ title, agents }: { title: string; agents: AgentEntry[] }) {
  return (
    <div className="card mm-chart">
      <h3>{title}</h3>
      {agents.length === 0 ? <p className="mm-chart-empty">No data.</p> : (
        <SortTable className="mm-table" columns={agentColumns} rows={agents.slice(0, 5)} rowKey={(a) => a.agent} />
      )}
    </div>
  );
}

export function BkashCashFlow() {
  const { globallyFilteredBkashRecords: records, allBkashRecords } = useBkashContext();
  const owners = useMemo(() => bkashOwnersByFile(allBkashRecords), [allBkashRecords]);
  const f = useMemo(() => bkashCashFlow(records, owners), [records, owners]);
  if (f.cashIn.count === 0 && f.cashOut.count === 0) {
    return <BkashServiceNotice testId="bkash-cash-flow" text="No 'Cash In' or 'Cash Out' transactions found in the current bKash data." />;
  }
  const days = f.daily.map((d) => ({ ...d, label: dayLabel(d.date) }));
  return (
    <div className="mm-view" data-testid="bkash-cash-flow">
      <div>
        <h2>bKash Cash Flow Analysis</h2>
        <p className="mm-sub">Analysis of Cash In and Cash Out transactions. Identified Statement {f.statementOwners.length > 1 ? 'Owners' : 'Owner'}: {f.statementOwner ?? 'N/A'}</p>
      </div>
      <div className="mm-cards">
        <StatCard title="Total Cash In" value={formatShortMoney(f.cashIn.total)} extra={`${f.cashIn.count} transactions`} accent="#10b981" />
        <StatCard title="Total Cash Out" value={formatShortMoney(f.cashOut.total)} extra={`${f.cashOut.count} transactions`} accent="#ef4444" />
        <StatCard title="Unique Cash-In Agents" value={String(f.cashIn.agents.length)} accent="#0ea5e9" />
        <StatCard title="Unique Cash-Out Agents" value={String(f.cashOut.agents.length)} accent="#f97316" />
      </div>
      {f.accounts.length > 1 && (
        <div className="card mm-chart" data-testid="cash-flow-accounts">
          <h3>Per Statement Account</h3>
          <SortTable className="mm-table" columns={accountColumns} rows={f.accounts} rowKey={(a) => a.account} />
        </div>
      )}
      <div className="mm-charts">
        <AgentTable title="Top 5 Cash-In Sources (Agents)" agents={f.cashIn.agents} />
        <AgentTable title="Top 5 Cash-Out Destinations (Agents)" agents={f.cashOut.agents} />
      </div>
      <div className="card mm-chart" data-chart="Daily Cash Flow (In vs Out)">
        <h3>Daily Cash Flow (In vs Out)</h3>
        <ResponsiveContainer width="100%" height={300}>
          <BarChart data={days} margin={{ left: 8, right: 16, top: 8, bottom: 8 }}>
            <CartesianGrid strokeDasharray="3 3" vertical={false} />
            <XAxis dataKey="label" />
            <YAxis tickFormatter={(v: number) => `${(v / 1000).toFixed(1).replace(/\.0$/, "")}k`} />
            <Tooltip formatter={(v) => formatShortMoney(v)} />
            <Legend />
            <Bar dataKey="cashIn" name="Cash In" fill="#10b981" isAnimationActive={false} />
            <Bar dataKey="cashOut" name="Cash Out" fill="#ef4444" isAnimationActive={false} />
          </BarChart>
        </ResponsiveContainer>
      </div>
    </div>
  );
}
