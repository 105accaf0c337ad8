import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './fonts.css';
import './styles.css';
import { App } from './App';
import { AppProviders } from './AppProviders';
import { ErrorBoundary } from './ErrorBoundary';
import { usageAnalytics } from '../base/usageAnalytics';

const root = document.getElementById('root');
if (!root) throw new Error('Could not find root element to mount to');

usageAnalytics();

createRoot(root).render(
  <StrictMode>
    <ErrorBoundary>
      <AppProviders>
        <App />
      </AppProviders>
    </ErrorBoundary>
  </StrictMode>,
);
