// The graph views read the CDR graph data and the graph-view state through
// this one hook, so where the stores keep them matters in one place only.
import { useMemo } from 'react';
import { useCDRContext, useCdrGraphView, type CdrFile, type CdrGraphViewState } from '../cdr';

export interface CdrGraphSource extends CdrGraphViewState {
  isLoading: boolean;
  uploadedFiles: CdrFile[];
  filesToAnalyze: CdrFile[];
}

export function useCdrGraphSource(): CdrGraphSource {
  const { isLoading, uploadedFiles, filesToAnalyze } = useCDRContext();
  const view = useCdrGraphView();
  // Copied by descriptor: a spread would build the graph data, which stays lazy.
  return useMemo(
    () => Object.defineProperties({ isLoading, uploadedFiles, filesToAnalyze }, Object.getOwnPropertyDescriptors(view)) as CdrGraphSource,
    [view, isLoading, uploadedFiles, filesToAnalyze],
  );
}
