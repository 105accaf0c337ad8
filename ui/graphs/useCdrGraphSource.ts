// The graph views read the CDR graph data and the graph-view state through
// this one hook, so where the store keeps them matters in one place only.
import { useCDRContext, type CdrGraphViewState } from '../cdr';
import type { CdrFile } from '../cdr';

export interface CdrGraphSource extends CdrGraphViewState {
  isLoading: boolean;
  uploadedFiles: CdrFile[];
  filesToAnalyze: CdrFile[];
}

export function useCdrGraphSource(): CdrGraphSource {
  return useCDRContext();
}
