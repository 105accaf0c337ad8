// The frame of a CDR analysis view: the store's loading, error and no-file
// states, then the file selector above the analysis' progress, its empty
// notice or the view's body.
import type { ReactNode } from 'react';
import { AlertPanel } from '../base/AlertPanel';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { AnalysisFileSelector } from './AnalysisFileSelector';
import { useCDRContext } from './CDRContext';
import { cdrViewState } from './CdrViewKit';
import { CdrSearchChip } from './CdrSearchChip';

export interface CdrAnalysisFrameProps<T> {
  /** `data-view` of the view. */
  view: string;
  /** Shown while the store loads and, with the percentage, while the analysis runs. */
  loadingText: string;
  /** The notice without uploaded files; without it the store's states are not checked. */
  noFiles?: { text: string; suggestions?: string[] };
  /** The file selector's title; none: the view has no selector. */
  selectorTitle?: string;
  /** The analysis and how far it has come (null until it is done). */
  analysis: { value: T | null | undefined; progress: number };
  /** The info notice that stands instead of the body when the analysis found nothing. */
  empty?: { when: boolean; title: string; message: string; suggestions?: string[] };
  children: (value: T) => ReactNode;
}

export function CdrAnalysisFrame<T>({ view, loadingText, noFiles, selectorTitle, analysis, empty, children }: CdrAnalysisFrameProps<T>) {
  const { uploadedFiles, filterState, setFilterState, isLoading, error } = useCDRContext();
  const state =
    noFiles &&
    cdrViewState({ isLoading, loadingText, error, hasFiles: uploadedFiles.length > 0, noFilesText: noFiles.text, noFilesSuggestions: noFiles.suggestions });
  if (state) return <div className="cdrv">{state}</div>;

  const { value, progress } = analysis;
  let body: ReactNode;
  if (value === null || value === undefined) body = <LoadingSpinner message={`${loadingText} ${Math.round(progress * 100)}%`} />;
  else if (empty?.when) body = <AlertPanel type="info" title={empty.title} message={empty.message} suggestions={empty.suggestions} />;
  else body = children(value);
  return (
    <div className="cdrv" data-view={view}>
      <CdrSearchChip />
      {selectorTitle && (
        <AnalysisFileSelector
          files={uploadedFiles}
          selectedFileIds={filterState.selectedFileIds}
          onSelectionChange={(ids) => setFilterState((f) => ({ ...f, selectedFileIds: ids }))}
          title={selectorTitle}
        />
      )}
      {body}
    </div>
  );
}
