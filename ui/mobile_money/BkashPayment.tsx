// bKash payments: the merchants paid from the statement account.
import { useMemo } from 'react';
import { useBkashContext } from './StatementContexts';
import { BkashServiceList, BkashServiceNotice, two } from './BkashServiceList';
import { bkashPayments } from './bkashServices';

export function BkashPayment() {
  const { globallyFilteredBkashRecords: records } = useBkashContext();
  const { total, entries } = useMemo(() => bkashPayments(records), [records]);
  if (entries.length === 0) return <BkashServiceNotice testId="bkash-payment" text="No 'Payment' transactions found in the current bKash data." />;
  const rows = entries.map((e) => [e.merchantAccount, e.merchantName ?? 'N/A', two(e.totalAmount), e.paymentCount]);
  return (
    <BkashServiceList testId="bkash-payment" title="bKash Payment & Merchant Analysis"
      sub={`Total Paid to Merchants: ${two(total)} BDT across ${entries.length} unique merchants.`}
      exportName="bkash_payment_analysis.csv" exportHeaders={['Merchant Account', 'Merchant Name', 'Total Paid (BDT)', 'Payment Count']}
      headers={['Merchant Account', 'Merchant Name', 'Total Paid (BDT)', 'Frequency']} rows={rows} />
  );
}
