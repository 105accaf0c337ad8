// The accounts the Nagad statement account dealt with at least twice.
import { useMemo } from 'react';
import { useNagadContext } from './StatementContexts';
import { contactColumns, FrequentContactsList } from './FrequentContactsList';
import { nagadFrequentContacts, type NagadFrequentContact } from './frequentContacts';

const NAGAD_COLUMNS = contactColumns<NagadFrequentContact>(
  { key: 'sentToStatement', label: 'Sent to Statement' }, { key: 'receivedFromStatement', label: 'Received from Statement' });

export function NagadFrequentContacts() {
  const { uploadedNagadFiles, globallyFilteredNagadRecords: records, isLoading } = useNagadContext();
  const contacts = useMemo(() => nagadFrequentContacts(records), [records]);
  return (
    <FrequentContactsList service="Nagad" testId="nagad-frequent-contacts" fileCount={uploadedNagadFiles.length} recordCount={records.length}
      isLoading={isLoading} contacts={contacts} columns={NAGAD_COLUMNS}
      emptyText="No frequent contacts found (min. 2 interactions) in the current dataset." />
  );
}
