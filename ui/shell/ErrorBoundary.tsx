import { Component, type ErrorInfo, type ReactNode } from 'react';
import { TriangleExclamationPoint } from 'lucide-react';

interface Props {
  fallback?: ReactNode;
  children: ReactNode;
}

interface State {
  error: unknown;
  failed: boolean;
}

/** Catches a failure while drawing its children; wraps the whole frame and every view. */
export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('View failed:', error, info.componentStack);
  }

  private retry = () => this.setState({ error: null, failed: false });

  render() {
    if (!this.state.failed) return this.props.children;
    if (this.props.fallback !== undefined) return this.props.fallback;
    const e = this.state.error;
    const message = e instanceof Error && e.message ? e.message : typeof e === 'string' && e ? e : 'Unknown error occurred';
    return (
      <div className="error-panel" role="alert">
        <TriangleExclamationPoint size={48} className="error-panel-icon" aria-hidden="true" />
        <h2>Something went wrong</h2>
        <p>An unexpected error occurred</p>
        <div className="error-panel-details">
          <strong>Error Details:</strong>
          <pre>{message}</pre>
        </div>
        <div className="error-panel-actions">
          <button type="button" className="btn btn-primary" onClick={this.retry}>Try Again</button>
          <button type="button" className="btn" onClick={() => window.location.reload()}>Reload Page</button>
          <button type="button" className="btn" onClick={() => window.location.assign('/')}>Go Home</button>
        </div>
        <p className="error-panel-note">If this problem persists, please contact support with the error details above.</p>
      </div>
    );
  }
}
