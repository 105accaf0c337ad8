// The mobile-finance landing: which service to pick from the ribbon.
import './mobileMoney.css';

export function MobileFinanceAnalysisLanding() {
  return (
    <div className="mm-view mm-landing" data-testid="mfs-landing">
      <h2>Mobile Finance Services Analysis</h2>
      <p className="mm-sub">Select a specific Mobile Finance Service from the ribbon toolbar above to begin your detailed analysis.</p>
      <div className="mm-tiles">
        <div className="card mm-tile mm-tile-nagad">Nagad</div>
        <div className="card mm-tile mm-tile-bkash">bKash</div>
        <div className="card mm-tile mm-tile-roket">Roket</div>
      </div>
    </div>
  );
}
