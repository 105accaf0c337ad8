// The AI review of the globally filtered bKash transactions.
import { useBkashContext } from './StatementContexts';
import { SuspiciousActivityReview } from './SuspiciousActivityReview';
import { buildBkashPrompt } from './suspiciousActivity';

export function BkashSuspiciousActivity() {
  const { uploadedBkashFiles, globallyFilteredBkashRecords: records, isLoading } = useBkashContext();
  return (
    <SuspiciousActivityReview service="bKash" testId="bkash-suspicious-activity" fileCount={uploadedBkashFiles.length} recordCount={records.length}
      isLoading={isLoading} buildPrompt={() => buildBkashPrompt(records)} />
  );
}
