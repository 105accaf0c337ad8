// Simple place of the welcome tour (a card, not blocking the frame); its own
// change replaces this file.
export function WelcomeTour({ onComplete, onSkip }: { onComplete: () => void; onSkip: () => void }) {
  return (
    <div className="welcome-card print-hide" role="dialog" aria-label="Welcome to Kestrium">
      <h2>Welcome to Kestrium</h2>
      <p>Load files from the File Management sidebar, then pick an analysis from the tabs and the ribbon.</p>
      <div className="welcome-actions">
        <button type="button" className="btn" onClick={onSkip}>Skip tour</button>
        <button type="button" className="btn btn-primary" onClick={onComplete}>Get started</button>
      </div>
    </div>
  );
}
