// bKash airtime: the numbers topped up from the statement account.
import { useMemo } from 'react';
import { useBkashContext } from './StatementContexts';
import { BkashServiceList, BkashServiceNotice, two } from './BkashServiceList';
import { bkashAirtime } from './bkashServices';
import { recordTimeText as when } from './recordTime';

export function BkashAirtime() {
  const { globallyFilteredBkashRecords: records } = useBkashContext();
  const { total, entries } = useMemo(() => bkashAirtime(records), [records]);
  if (entries.length === 0) return <BkashServiceNotice testId="bkash-airtime" text="No 'Airtime Topup' or 'Mobile Recharge' transactions found in the current bKash data." />;
  const rows = entries.map((e) => [e.number, two(e.totalAmount), e.rechargeCount, when(e.firstRecharge), when(e.lastRecharge)]);
  return (
    <BkashServiceList testId="bkash-airtime" title="bKash Airtime Analysis"
      sub={`Total Airtime Purchased: ${two(total)} BDT across ${entries.length} unique numbers.`}
      exportName="bkash_airtime_analysis.csv" exportHeaders={['Recharged Number', 'Total Amount (BDT)', 'Recharge Count', 'First Recharge', 'Last Recharge']}
      headers={['Recharged Number', 'Total Amount (BDT)', 'Frequency', 'First Recharge', 'Last Recharge']} rows={rows} />
  );
}
