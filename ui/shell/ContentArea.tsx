import { Suspense } from 'react';
import { ErrorBoundary } from './ErrorBoundary';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { resolveView } from './viewComponents';
import { getViewById } from './viewRegistry';
import type { ViewProps } from '../base/viewTypes';

export function ViewNotFound({ viewId }: { viewId: string }) {
  return (
    <div className="view-message">
      <h2>View Not Found</h2>
      <p>The selected view '{viewId}' is not implemented or has been removed.</p>
    </div>
  );
}

/** Stands in for a registered view whose subsystem is not part of this build yet. */
export function ViewNotAvailable({ viewId }: { viewId: string }) {
  const title = getViewById(viewId)?.title ?? viewId;
  return (
    <div className="view-message view-not-built" data-view-placeholder={viewId}>
      <h2>{title}</h2>
      <p>This view is not available in this build yet.</p>
    </div>
  );
}

/** Draws the current content view inside its own error boundary. */
export function ContentArea(props: ViewProps) {
  const { currentViewId } = props;
  const r = resolveView(currentViewId);
  if (r.kind === 'notFound') return <ViewNotFound viewId={currentViewId} />;
  if (r.kind === 'notBuilt') return <ViewNotAvailable viewId={currentViewId} />;
  const View = r.component;
  return (
    <ErrorBoundary key={r.key}>
      <Suspense fallback={<LoadingSpinner message="Loading view..." fullScreen />}>
        <View {...props} />
      </Suspense>
    </ErrorBoundary>
  );
}
