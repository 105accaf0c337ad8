// The pieces the image forensics view shows its evidence and results in:
// the evidence thumbnails and the result panels of the EXIF, source and
// advanced tabs.
import { useEffect, useState, type ReactNode } from 'react';
import { Image as ImageIcon, Info, Trash2 } from 'lucide-react';
import { evidenceDownloadName, resolveEvidenceFile } from './evidenceIntake';
import { downloadUrl } from '../base/exportUtils';
import type { EvidenceImage, ExifAnalysis, SourceTrackingResult } from './forensicsTypes';
import { pct1, localDateTime, type ForensicsResults } from './imageForensicsViewModel';

export function Panel({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="ifx-panel">
      <h4>{title}</h4>
      {children}
    </section>
  );
}

/** A detector's verdict and probability, what else it found, and what the figure really rests on. */
export function VerdictPanel({ flagged, found, clear, probability, caveat, children }: {
  flagged: boolean;
  found: string;
  clear: string;
  probability: number;
  caveat: string;
  children?: ReactNode;
}) {
  return (
    <Panel title="Detection Result">
      <p className="ifx-verdict">{flagged ? found : clear}</p>
      <p>Probability: {pct1(probability)}</p>
      {children}
      <p className="ifx-caveat">{caveat}</p>
    </Panel>
  );
}

export function NoEvidence() {
  return (
    <div className="ifx-info">
      <Info aria-hidden />
      <div>
        <strong>No Evidence Selected</strong>
        <p>Please upload and select an image from the Image Intake tab</p>
      </div>
    </div>
  );
}

export function Placeholder({ children }: { children: ReactNode }) {
  return <p className="ifx-muted ifx-note">{children}</p>;
}

/**
 * One evidence photo in the strip: its normalised copy, else the picked file.
 * While the photo is being taken in (`preparing`) the picked file is not
 * shown: an image element would read and decode the whole file on the page
 * while it is hashed, and the small copy comes at the end of the intake.
 */
export function EvidenceThumb({ evidence, active, unsaved, preparing = false, onSelect, onDelete }: {
  evidence: EvidenceImage;
  active: boolean;
  unsaved: boolean;
  preparing?: boolean;
  onSelect: () => void;
  onDelete: () => void;
}) {
  const [url, setUrl] = useState<string | null>(evidence.normalizedImage ?? null);
  useEffect(() => {
    if (evidence.normalizedImage) {
      setUrl(evidence.normalizedImage);
      return;
    }
    if (!evidence.file || preparing) {
      setUrl(null);
      return;
    }
    const u = URL.createObjectURL(evidence.file);
    setUrl(u);
    return () => URL.revokeObjectURL(u);
  }, [evidence.normalizedImage, evidence.file, preparing]);
  return (
    <div className={'ifx-thumb' + (active ? ' active' : '')}>
      <button type="button" className="ifx-thumb-pick" onClick={onSelect} aria-pressed={active}>
        {url ? <img src={url} alt="" /> : <span className="ifx-thumb-none">{preparing ? 'Preparing preview...' : 'Preview unavailable'}</span>}
        <span className="ifx-thumb-name">
          {active && '● '}
          {evidence.name}
        </span>
        {unsaved && <span className="ifx-unsaved">Not saved</span>}
      </button>
      <button type="button" className="ifx-thumb-delete" aria-label="Delete image" title="Delete image" onClick={onDelete}>
        <Trash2 aria-hidden />
      </button>
    </div>
  );
}

export function ExifResult({ exif }: { exif: ExifAnalysis }) {
  const c = exif.camera;
  return (
    <div className="ifx-grid">
      <Panel title="Camera Information">
        <p>Make: {c.make}</p>
        <p>Model: {c.model}</p>
        {c.lens && <p>Lens: {c.lens}</p>}
        {c.orientation !== undefined && <p>Orientation: {String(c.orientation)}</p>}
        <p>Camera: {c.facing}</p>
        <p>Selfie: {c.selfieLikely ? 'Likely' : 'No'}</p>
      </Panel>
      {exif.gps && (
        <Panel title="GPS Location">
          <p>Latitude: {exif.gps.latitude.toFixed(6)}</p>
          <p>Longitude: {exif.gps.longitude.toFixed(6)}</p>
        </Panel>
      )}
      <Panel title="Timestamps">
        <p>Original: {localDateTime(exif.timestamps.original)}</p>
        <p>Digitized: {localDateTime(exif.timestamps.digitized)}</p>
        <p>Modified: {localDateTime(exif.timestamps.modified)}</p>
      </Panel>
    </div>
  );
}

const REVERSE_SEARCH = [
  { label: 'Google Images', url: 'https://images.google.com/' },
  { label: 'Bing Visual Search', url: 'https://www.bing.com/visualsearch' },
  { label: 'Yandex Images', url: 'https://yandex.com/images/' },
];

export function SourceResult({ source, evidence }: { source: SourceTrackingResult; evidence: EvidenceImage }) {
  const download = () => {
    const file = resolveEvidenceFile(evidence);
    if (!file) return;
    const u = URL.createObjectURL(file);
    try {
      downloadUrl(u, evidenceDownloadName(evidence, file));
    } finally {
      URL.revokeObjectURL(u);
    }
  };
  return (
    <div className="ifx-grid">
      <Panel title="Perceptual Hash">
        <code className="ifx-hash">{source.perceptualHash}</code>
      </Panel>
      <Panel title="Reverse Image Search">
        <p>Download the evidence image and upload it to a reverse image search engine.</p>
        <div className="ifx-actions">
          <button type="button" className="ifx-btn" onClick={download}>
            <ImageIcon aria-hidden /> Download Image
          </button>
          {REVERSE_SEARCH.map((s) => (
            <a key={s.label} className="ifx-btn" href={s.url} target="_blank" rel="noopener noreferrer">
              {s.label}
            </a>
          ))}
        </div>
      </Panel>
    </div>
  );
}

export function AdvancedResults({ results }: { results: ForensicsResults }) {
  const a = results.advanced;
  return (
    <div className="ifx-grid">
      {a.lightingConsistency && (
        <Panel title="Lighting Consistency Analysis">
          <p>Consistency Score: {a.lightingConsistency.overallScore.toFixed(1)}%</p>
          {a.lightingConsistency.inconsistencyCount > 0 && (
            <>
              <p>Found {a.lightingConsistency.inconsistencyCount} lighting inconsistencies</p>
              <p className="ifx-caveat">⚠️ Potential lighting manipulation detected</p>
            </>
          )}
        </Panel>
      )}
      {a.colorHistogram && (
        <Panel title="Color Histogram Analysis">
          {a.colorHistogram.anomalies.length ? (
            <>
              <p>Anomalies Detected:</p>
              <ul className="ifx-list">
                {a.colorHistogram.anomalies.map((t) => (
                  <li key={t}>{t}</li>
                ))}
              </ul>
            </>
          ) : (
            <p>✓ No color manipulation anomalies detected</p>
          )}
        </Panel>
      )}
      {a.jpegQuantization && (
        <Panel title="JPEG Quantization Analysis">
          <p>Has Quantization: {a.jpegQuantization.hasQuantization ? 'Yes' : 'No'}</p>
          {a.jpegQuantization.quality > 0 && <p>Estimated Quality: {a.jpegQuantization.quality}%</p>}
          {a.jpegQuantization.recompressionDetected && <p className="ifx-caveat">⚠️ Recompression detected - image may have been edited</p>}
          <p className="ifx-muted">Heuristic: the quality is assumed from the file type; quantization tables are not read.</p>
        </Panel>
      )}
      {a.resamplingDetection && (
        <Panel title="Resampling Detection">
          <p>Resampled: {a.resamplingDetection.resampled ? 'Yes' : 'No'}</p>
          <p>Confidence: {pct1(a.resamplingDetection.confidence)}</p>
          {a.resamplingDetection.method && <p>Method: {a.resamplingDetection.method}</p>}
          <p className="ifx-caveat">Not performed: these are fixed placeholder values, not a finding.</p>
        </Panel>
      )}
      {a.blockArtifacts && (
        <Panel title="Block Artifact Analysis">
          <p>Compression Level: {a.blockArtifacts.compressionLevel}</p>
          <p>Artifacts Found: {a.blockArtifacts.artifactCount}</p>
        </Panel>
      )}
      {a.frequencyAnalysis && (
        <Panel title="Frequency Domain Analysis">
          {results.frequencyMap && <img className="ifx-result-img" src={results.frequencyMap} alt="Frequency map" />}
          {a.frequencyAnalysis.anomalies.length > 0 && <p className="ifx-caveat">⚠️ Frequency anomalies detected</p>}
        </Panel>
      )}
      {a.thumbnailComparison && (
        <Panel title="Thumbnail Comparison">
          <p>Has Thumbnail: {a.thumbnailComparison.hasThumbnail ? 'Yes' : 'No'}</p>
          {a.thumbnailComparison.hasThumbnail && (
            <>
              <p>Matches: {a.thumbnailComparison.matches ? 'Yes' : 'No'}</p>
              <p>Differences Found: {a.thumbnailComparison.differences.length}</p>
            </>
          )}
          <p className="ifx-caveat">Not performed: the embedded thumbnail is not compared.</p>
        </Panel>
      )}
    </div>
  );
}
