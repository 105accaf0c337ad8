// The accounts the Nagad statement account dealt with at least twice.
import { useMemo } from 'react';
import { useNagadContext } from './StatementContexts';
import { FrequentContactsList, type ContactColumn } from './FrequentContactsList';
import { nagadFrequentContacts, type NagadFrequentContact } from './frequentContacts';

const NAGAD_COLUMNS: ContactColumn<NagadFrequentContact>[] = [
  { key: 'contactAccountNumber', label: 'Contact Account', kind: 'text' },
  { key: 'sentToStatementCount', label: 'Sent to Statement (Count)', kind: 'count' },
  { key: 'sentToStatementAmount', label: 'Sent to Statement (Amount)', kind: 'amount' },
  { key: 'receivedFromStatementCount', label: 'Received from Statement (Count)', kind: 'count' },
  { key: 'receivedFromStatementAmount', label: 'Received from Statement (Amount)', kind: 'amount' },
  { key: 'totalInteractions', label: 'Total Interactions', kind: 'count' },
  { key: 'firstInteractionDate', label: 'First Interaction', kind: 'date' },
  { key: 'lastInteractionDate', label: 'Last Interaction', kind: 'date' },
];

export function NagadFrequentContacts() {
  const { uploadedNagadFiles, globallyFilteredNagadRecords: records, isLoading } = useNagadContext();
  const contacts = useMemo(() => nagadFrequentContacts(records), [records]);
  return (
    <FrequentContactsList service="Nagad" testId="nagad-frequent-contacts" fileCount={uploadedNagadFiles.length} recordCount={records.length}
      isLoading={isLoading} contacts={contacts} columns={NAGAD_COLUMNS}
      emptyText="No frequent contacts found (min. 2 interactions) in the current dataset." />
  );
}
