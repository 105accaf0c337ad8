// The face-matching view's result card: the summary tiles and each match
// beside the query photo, with its score band.
import { scoreBand, summarizeMatches } from './faceMatching';
import type { FaceMatch } from './faceTypes';
import './faceMatching.css';

export function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div className="fm-tile">
      <span className="fm-tile-label">{label}</span>
      <span className="fm-tile-value">{value}</span>
    </div>
  );
}

export function MatchResults({ matches, queryUrl }: { matches: FaceMatch[]; queryUrl: string }) {
  const s = summarizeMatches(matches);
  return (
    <section className="fm-card" aria-labelledby="fm-results-title">
      <div className="fm-tiles">
        <Tile label="Total Matches" value={String(s.total)} />
        <Tile label="Avg Confidence" value={`${s.avgConfidence}%`} />
        <Tile label="Top Match" value={`${s.topMatch}%`} />
        <Tile label="High Confidence" value={String(s.highConfidence)} />
      </div>
      <h3 id="fm-results-title">Comparison Report</h3>
      <p className="fm-count">
        {matches.length} Match{matches.length === 1 ? '' : 'es'} Found
      </p>
      {matches.map((m) => {
        const band = scoreBand(m.matchScore);
        const pct = (m.matchScore * 100).toFixed(1);
        return (
          <article key={m.suspectId} className="fm-match" data-testid="face-match">
            <div className="fm-match-head">
              <div>
                <strong className="fm-match-name">{m.suspectName}</strong>
                {m.metadata.caseName && <span className="fm-case">Case: {m.metadata.caseName}</span>}
              </div>
              <span className={`fm-level fm-level-${band.confidence.replace(' ', '-').toLowerCase()}`}>
                {pct}% · {band.confidence}
              </span>
            </div>
            <div className="fm-compare">
              <figure>
                <img src={m.imageUrl} alt={`Profile of ${m.suspectName}`} />
                <figcaption>Suspect Profile (Reference)</figcaption>
              </figure>
              <figure>
                <img src={queryUrl} alt="Query" />
                <figcaption>CCTV/Query Image</figcaption>
              </figure>
            </div>
            <div className="fm-score">
              <span>Overall Match Score:</span> <strong>{pct}% Match</strong>
              <div className="fm-bar" aria-hidden="true">
                <div style={{ width: `${Math.min(100, m.matchScore * 100)}%` }} />
              </div>
            </div>
            <div className="fm-summary">
              <h4>Analysis Summary</h4>
              <p>
                <span>Face Structure:</span> {band.faceStructure}
              </p>
              <p>
                <span>Facial Features:</span> {band.facialFeatures}
              </p>
              <p>
                <span>Confidence Level:</span> {band.confidence}
              </p>
              <p>{band.remark}</p>
              <p>
                <span>Interpretation:</span> {band.interpretation}
              </p>
            </div>
          </article>
        );
      })}
    </section>
  );
}
