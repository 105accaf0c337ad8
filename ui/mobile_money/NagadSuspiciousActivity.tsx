// The AI review of the globally filtered Nagad transactions.
import { useNagadContext } from './StatementContexts';
import { SuspiciousActivityReview } from './SuspiciousActivityReview';
import { buildNagadPrompt } from './suspiciousActivity';

export function NagadSuspiciousActivity() {
  const { uploadedNagadFiles, globallyFilteredNagadRecords: records, isLoading } = useNagadContext();
  return (
    <SuspiciousActivityReview service="Nagad" testId="nagad-suspicious-activity" fileCount={uploadedNagadFiles.length} recordCount={records.length}
      isLoading={isLoading} buildPrompt={() => buildNagadPrompt(records)} />
  );
}
