// The accounts each bKash statement account dealt with at least twice; a row
// opens the contact's printable details.
import { useMemo, useState } from 'react';
import { useBkashContext } from './StatementContexts';
import { FrequentContactDetailModal } from './FrequentContactDetailModal';
import { contactColumns, FrequentContactsList } from './FrequentContactsList';
import { bkashFrequentContacts, type BkashFrequentContact } from './frequentContacts';
import { bkashOwnersByFile } from './statementAccounts';

const BKASH_COLUMNS = contactColumns<BkashFrequentContact>(
  { key: 'sentFromStatement', label: 'Sent' }, { key: 'receivedByStatement', label: 'Received' });
const BKASH_EXPORT_HEADERS = [
  'Contact Account', 'Sent from Statement (Count)', 'Sent from Statement (Amount)', 'Received by Statement (Count)',
  'Received by Statement (Amount)', 'Total Interactions', 'First Interaction', 'Last Interaction',
];

export function BkashFrequentContacts() {
  const { uploadedBkashFiles, globallyFilteredBkashRecords: records, allBkashRecords, isLoading } = useBkashContext();
  // Whose statement a file is does not change with the filter: owners are read over all its records.
  const owners = useMemo(() => bkashOwnersByFile(allBkashRecords), [allBkashRecords]);
  const { contacts } = useMemo(() => bkashFrequentContacts(records, owners), [records, owners]);
  const [detail, setDetail] = useState<BkashFrequentContact | null>(null);
  return (
    <FrequentContactsList service="bKash" testId="bkash-frequent-contacts" fileCount={uploadedBkashFiles.length} recordCount={records.length}
      isLoading={isLoading} contacts={contacts} columns={BKASH_COLUMNS} exportHeaders={BKASH_EXPORT_HEADERS} onRow={setDetail}
      emptyText="No frequent contacts found (min. 2 interactions) in the current bKash dataset.">
      {detail && (
        <FrequentContactDetailModal serviceName="bKash" onClose={() => setDetail(null)} contact={{
          statementAccount: detail.statementAccount, contactAccountNumber: detail.contactAccountNumber,
          sentCount: detail.sentFromStatementCount, sentAmount: detail.sentFromStatementAmount,
          receivedCount: detail.receivedByStatementCount, receivedAmount: detail.receivedByStatementAmount,
          totalInteractions: detail.totalInteractions, firstInteractionDate: detail.firstInteractionDate, lastInteractionDate: detail.lastInteractionDate,
        }} />
      )}
    </FrequentContactsList>
  );
}
