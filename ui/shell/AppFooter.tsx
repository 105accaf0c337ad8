import { BUILD_VERSION } from './appVersion';

// Simple place of the footer; its own change replaces this file.
export function AppFooter({ appVersion }: { appVersion?: string | null }) {
  return (
    <footer className="app-footer print-hide">
      <span>© {new Date().getFullYear()} Kestrium</span>
      <span>v{appVersion ?? BUILD_VERSION}</span>
      <span className="muted">Designed for Law Enforcement, Intelligence &amp; Cyber Crime Investigation</span>
    </footer>
  );
}
