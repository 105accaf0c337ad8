// bKash send money: the recipients of the statement account's transfers.
import { useMemo } from 'react';
import { useBkashContext } from './StatementContexts';
import { StatCard } from './StatementDashboardParts';
import { formatShortMoney } from './amountForms';
import { BkashServiceList, BkashServiceNotice, two } from './BkashServiceList';
import { bkashSendMoney } from './bkashServices';
import { recordTimeText as when } from './recordTime';

export function BkashSendMoney() {
  const { globallyFilteredBkashRecords: records } = useBkashContext();
  const { total, count, entries } = useMemo(() => bkashSendMoney(records), [records]);
  if (count === 0) return <BkashServiceNotice testId="bkash-send-money" text="No 'Send Money' transactions found in the current bKash data." />;
  const rows = entries.map((e) => [e.number, two(e.totalAmountSent), e.transactionCount, when(e.firstTransaction), when(e.lastTransaction)]);
  return (
    <BkashServiceList testId="bkash-send-money" title="bKash Send Money Analysis"
      sub="Analysis of all 'Send Money' transactions from the statement account."
      exportName="bkash_send_money_analysis.csv"
      exportHeaders={['Recipient Number', 'Total Amount Sent (BDT)', 'Transaction Count', 'First Transaction', 'Last Transaction']}
      headers={['Recipient Number', 'Total Amount Sent (BDT)', 'Frequency', 'First Transaction', 'Last Transaction']} rows={rows}>
      <div className="mm-cards">
        <StatCard title="Total Amount Sent" value={formatShortMoney(total)} accent="#d946ef" />
        <StatCard title="Total Transactions" value={String(count)} accent="#6366f1" />
        <StatCard title="Unique Recipients" value={String(entries.length)} accent="#0ea5e9" />
      </div>
      <h3>Top Send Money Recipients</h3>
    </BkashServiceList>
  );
}
