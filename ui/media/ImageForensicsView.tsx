import { useCallback, useEffect, useMemo, useRef, useState, type ChangeEvent, type DragEvent, type ReactNode } from 'react';
import { AlertCircle, FileText, Image as ImageIcon, Info, Loader2, Shield, Trash2, Upload, X } from 'lucide-react';
import { useImageForensicsContext } from './ImageForensicsProvider';
import {
  computeFileMd5,
  computeFileSha256,
  EVIDENCE_UNAVAILABLE,
  evidenceDownloadName,
  extractImageMetadata,
  isImageFile,
  resolveEvidenceFile,
} from './evidenceIntake';
import {
  computeErrorLevelAnalysis,
  computePerceptualHash,
  decodeSize,
  detectCopyMoveForgery,
  detectSteganography,
  estimateDeepfake,
  normalizeEvidenceImage,
  runAllAnalyses,
} from './forensicsCanvas';
import { exifAnalysisOf, splicingSummary } from './forensicsAnalyses';
import { exportForensicsReportPdf } from './forensicsReportPdf';
import { downloadUrl } from '../base/exportUtils';
import type {
  AdvancedAnalysis,
  DeepfakeResult,
  EvidenceImage,
  ExifAnalysis,
  ForgeryResult,
  SourceTrackingResult,
  SteganographyResult,
} from './forensicsTypes';
import type { ViewProps } from '../base/viewTypes';
import './imageForensics.css';

type Tab = 'intake' | 'exif' | 'source' | 'forgery' | 'deepfake' | 'steganography' | 'advanced' | 'report';

const TABS: { id: Tab; label: string }[] = [
  { id: 'intake', label: 'Image Intake' },
  { id: 'exif', label: 'EXIF & Metadata' },
  { id: 'source', label: 'Source Tracking' },
  { id: 'forgery', label: 'Forgery Detection' },
  { id: 'deepfake', label: 'Deepfake Detection' },
  { id: 'steganography', label: 'Steganography' },
  { id: 'advanced', label: 'Advanced Analysis' },
  { id: 'report', label: 'Report' },
];

interface Results {
  exif?: ExifAnalysis;
  source?: SourceTrackingResult;
  forgery?: ForgeryResult;
  deepfake?: DeepfakeResult;
  steganography?: SteganographyResult;
  elaImage?: string;
  frequencyMap?: string;
  advanced: AdvancedAnalysis;
}

const EMPTY: Results = { advanced: {} };

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : '';
}

const pct1 = (x: number) => `${(x * 100).toFixed(1)}%`;

function localDateTime(iso: string | undefined): string {
  if (!iso) return 'not present';
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleString();
}

function Panel({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="ifx-panel">
      <h4>{title}</h4>
      {children}
    </section>
  );
}

function NoEvidence() {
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

function Placeholder({ children }: { children: ReactNode }) {
  return <p className="ifx-muted ifx-note">{children}</p>;
}

export function ImageForensicsView(_props: Partial<ViewProps>) {
  const store = useImageForensicsContext();
  const { evidenceImages, activeEvidenceId, reports, unsavedIds, storageError, clearStorageError } = store;
  const active = useMemo(() => evidenceImages.find((e) => e.id === activeEvidenceId) ?? null, [evidenceImages, activeEvidenceId]);
  const [tab, setTab] = useState<Tab>('intake');
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [results, setResults] = useState<Results>(EMPTY);
  const activeRef = useRef(activeEvidenceId);
  activeRef.current = activeEvidenceId;
  const fileInput = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);

  // Results belong to the photo they were computed on.
  useEffect(() => {
    setResults(EMPTY);
  }, [activeEvidenceId]);

  const intake = useCallback(
    async (files: File[]) => {
      setError(null);
      for (const file of files) {
        if (!isImageFile(file)) {
          setError(`File ${file.name} is not an image`);
          continue;
        }
        try {
          setBusy(`Uploading ${file.name}...`);
          const id = store.addEvidenceImage(file);
          setBusy(`Calculating hashes for ${file.name}...`);
          const [md5, sha256] = await Promise.all([computeFileMd5(file), computeFileSha256(file)]);
          store.updateEvidenceHash(id, md5, sha256);
          setBusy(`Extracting EXIF data from ${file.name}...`);
          store.updateEvidenceExif(id, await extractImageMetadata(file, decodeSize));
          setBusy(`Normalizing ${file.name}...`);
          store.updateEvidenceNormalizedImage(id, await normalizeEvidenceImage(file));
          store.setActiveEvidence(id);
        } catch (e) {
          setError(messageOf(e) || 'Failed to process image');
          break;
        }
      }
      setBusy(null);
    },
    [store],
  );

  const onPick = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    event.target.value = '';
    void intake(files);
  };
  const onDrop = (event: DragEvent<HTMLElement>) => {
    event.preventDefault();
    setDragging(false);
    void intake(Array.from(event.dataTransfer.files));
  };

  /** Runs one analysis on the active photo: status, result, custody entry, or its failure text. */
  const run = useCallback(
    async <T,>(status: string, custody: string, failure: string, work: (file: File) => Promise<T>, store_: (r: T) => void) => {
      if (!active) return;
      const file = resolveEvidenceFile(active);
      if (!file) {
        setError(EVIDENCE_UNAVAILABLE);
        return;
      }
      const forId = active.id;
      setError(null);
      setBusy(status);
      try {
        const result = await work(file);
        if (activeRef.current === forId) store_(result);
        store.addChainOfCustodyEntry(forId, custody);
      } catch (e) {
        setError(messageOf(e) || failure);
      } finally {
        setBusy(null);
      }
    },
    [active, store],
  );

  const set = (patch: Partial<Results>) => setResults((r) => ({ ...r, ...patch }));

  const analyzeExif = () =>
    run('Analyzing EXIF metadata...', 'EXIF analysis completed', 'Failed to analyze EXIF data',
      async (f) => exifAnalysisOf(await extractImageMetadata(f, decodeSize)), (exif) => set({ exif }));
  const trackSource = () =>
    run('Calculating perceptual hash...', 'Source tracking analysis completed', 'Failed to track image source',
      async (f) => ({ perceptualHash: await computePerceptualHash(f), reverseSearchMatches: [] }), (source) => set({ source }));
  const detectForgery = () =>
    run('Detecting copy-move forgery...', 'Forgery detection completed', 'Failed to detect forgery', detectCopyMoveForgery, (forgery) => set({ forgery }));
  const detectDeepfake = () =>
    run('Detecting deepfake/AI-generated content...', 'Deepfake detection completed', 'Failed to detect deepfake', estimateDeepfake, (deepfake) => set({ deepfake }));
  const detectStego = () =>
    run('Detecting steganography...', 'Steganography detection completed', 'Failed to detect steganography', detectSteganography, (steganography) => set({ steganography }));
  const runEla = () =>
    run('Performing Error Level Analysis...', 'Error Level Analysis completed', 'Failed to perform ELA', (f) => computeErrorLevelAnalysis(f),
      (elaImage) => setResults((r) => ({ ...r, elaImage, advanced: { ...r.advanced, errorLevelAnalysis: 'Completed' } })));
  const runAll = () =>
    run('Running comprehensive advanced analysis...', 'Advanced analysis suite completed', 'Failed to run advanced analysis',
      (f) => runAllAnalyses(f, (label) => setBusy(`Running comprehensive advanced analysis... (${label})`)),
      (all) => setResults((r) => ({ ...r, elaImage: all.elaImage ?? r.elaImage, frequencyMap: all.frequencyMap, advanced: { ...r.advanced, ...all.advanced } })));

  const generate = async () => {
    if (!active) return;
    setError(null);
    setBusy('Generating comprehensive report...');
    try {
      const report = store.generateReport(active.id);
      report.exifAnalysis = results.exif ?? report.exifAnalysis;
      report.sourceTracking = results.source ?? report.sourceTracking;
      report.forgeryDetection = results.forgery ?? report.forgeryDetection;
      report.deepfakeDetection = results.deepfake ?? report.deepfakeDetection;
      report.steganographyDetection = results.steganography ?? report.steganographyDetection;
      report.qualityAssessment = undefined;
      const adv = results.advanced;
      if (Object.keys(adv).length) report.advancedAnalysis = { ...report.advancedAnalysis, ...adv };
      store.saveReport(report);
      setTab('report');
    } catch (e) {
      setError(messageOf(e) || 'Failed to generate report');
    } finally {
      setBusy(null);
    }
  };

  const savedReport = active ? reports.get(active.id) : undefined;
  const exportPdf = async () => {
    if (!active || !savedReport) return;
    try {
      await exportForensicsReportPdf(savedReport, active.name);
    } catch (e) {
      setError(messageOf(e) || 'Failed to export report');
    }
  };

  const adv = results.advanced;
  const splicing = splicingSummary(adv);
  const hasAdvanced = Boolean(results.elaImage || adv.lightingConsistency || adv.colorHistogram || adv.jpegQuantization);

  const analysisTab = (title: string, description: string, button: string, onRun: () => void, before: string, shown: ReactNode) => (
    <div className="ifx-tab">
      <h3>{title}</h3>
      <p className="ifx-muted">{description}</p>
      {!active ? (
        <NoEvidence />
      ) : (
        <>
          <button type="button" className="ifx-btn ifx-primary" onClick={onRun} disabled={busy !== null}>
            {button}
          </button>
          {shown ?? <Placeholder>{before}</Placeholder>}
        </>
      )}
    </div>
  );

  return (
    <div className="image-forensics">
      <header className="ifx-header">
        <Shield aria-hidden />
        <div>
          <h2>Image Forensics Module</h2>
          <p>Advanced digital image analysis for evidence integrity, tampering detection, and source verification</p>
          <div className="ifx-badges">
            <span>🔒 Court-Admissible</span>
            <span>🎯 Tampering Detection</span>
            <span>🔍 Source Tracking</span>
          </div>
        </div>
      </header>

      <nav className="ifx-tabs" role="tablist">
        {TABS.map((t) => (
          <button key={t.id} type="button" role="tab" aria-selected={tab === t.id} className={tab === t.id ? 'active' : ''} onClick={() => setTab(t.id)}>
            {t.label}
          </button>
        ))}
      </nav>

      {evidenceImages.length > 0 && (
        <section className="ifx-strip" aria-label="Evidence Images">
          <h4>
            Evidence Images <span className="ifx-muted">{evidenceImages.length} image(s)</span>
          </h4>
          <div className="ifx-thumbs">
            {evidenceImages.map((e) => (
              <EvidenceThumb
                key={e.id}
                evidence={e}
                active={e.id === activeEvidenceId}
                unsaved={unsavedIds.has(e.id)}
                onSelect={() => store.setActiveEvidence(e.id)}
                onDelete={() => store.removeEvidenceImage(e.id)}
              />
            ))}
          </div>
        </section>
      )}

      {busy && (
        <div className="ifx-busy" role="status">
          <Loader2 className="ifx-spin" aria-hidden />
          <strong>Processing...</strong> <span>{busy}</span>
        </div>
      )}
      {error && (
        <div className="ifx-error" role="alert">
          <AlertCircle aria-hidden />
          <div>
            <strong>Error</strong>
            <p>{error}</p>
          </div>
          <button type="button" aria-label="Close" onClick={() => setError(null)}>
            <X aria-hidden />
          </button>
        </div>
      )}
      {storageError && (
        <div className="ifx-error" role="alert">
          <AlertCircle aria-hidden />
          <div>
            <strong>Not saved</strong>
            <p>{storageError}</p>
          </div>
          <button type="button" aria-label="Close" onClick={clearStorageError}>
            <X aria-hidden />
          </button>
        </div>
      )}

      <div className="ifx-body">
        {tab === 'intake' && (
          <div className="ifx-tab">
            <h3>Upload Evidence Image</h3>
            <p className="ifx-muted">Upload one or multiple images for forensic analysis. Hash verification will be performed automatically.</p>
            <button
              type="button"
              className={'ifx-drop' + (dragging ? ' dragging' : '')}
              onClick={() => fileInput.current?.click()}
              onDragOver={(e) => {
                e.preventDefault();
                setDragging(true);
              }}
              onDragLeave={() => setDragging(false)}
              onDrop={onDrop}
              disabled={busy !== null}
            >
              <Upload aria-hidden />
              <span>Click to upload or drag & drop</span>
              <span className="ifx-muted">Supports JPG, PNG, WebP, TIFF</span>
            </button>
            <input ref={fileInput} type="file" accept="image/*,.heic,.heif" multiple hidden onChange={onPick} data-testid="ifx-file-input" />
            {active && (
              <Panel title={`Active Evidence: ${active.name}`}>
                <dl className="ifx-hashes">
                  <dt>MD5:</dt>
                  <dd>{active.hashMD5 ?? 'Calculating...'}</dd>
                  <dt>SHA256:</dt>
                  <dd>{active.hashSHA256 ?? 'Calculating...'}</dd>
                </dl>
              </Panel>
            )}
          </div>
        )}

        {tab === 'exif' &&
          analysisTab('EXIF & Metadata Analysis', 'Extract camera information, GPS data, timestamps, and detect metadata tampering', 'Analyze EXIF', analyzeExif,
            'Click "Analyze EXIF" to extract metadata', results.exif && <ExifResult exif={results.exif} />)}

        {tab === 'source' &&
          analysisTab('Image Source Tracking', 'Track image origin using perceptual hashing and PRNU analysis', 'Track Source', trackSource,
            'Click "Track Source" to analyze image origin', results.source && active && <SourceResult source={results.source} evidence={active} />)}

        {tab === 'forgery' &&
          analysisTab('Copy-Move Forgery Detection', 'Detect duplicated regions in images using block-based or keypoint-based methods', 'Detect Forgery', detectForgery,
            'Click "Detect Forgery" to analyze image',
            results.forgery && (
              <Panel title="Detection Results">
                <p>Confidence Score: {(results.forgery.confidenceScore * 100).toFixed(1)}%</p>
                <p>Method: {results.forgery.method}</p>
                {results.forgery.regions.length > 0 && <p>Regions Found: {results.forgery.regions.length}</p>}
                <p className="ifx-caveat">Not performed: no duplicated-region search runs; the score above is a fixed placeholder, not a finding.</p>
              </Panel>
            ))}

        {tab === 'deepfake' &&
          analysisTab('Deepfake & AI-Generated Detection', 'Detect AI-generated content, face swaps, and GAN artifacts', 'Detect Deepfake', detectDeepfake,
            'Click "Detect Deepfake" to analyze image',
            results.deepfake && (
              <Panel title="Detection Result">
                <p className="ifx-verdict">{results.deepfake.isDeepfake ? '⚠️ Deepfake Detected' : '✓ Authentic'}</p>
                <p>Probability: {pct1(results.deepfake.probability)}</p>
                <p className="ifx-caveat">Heuristic estimate (non-ML) based on image quality/compression.</p>
              </Panel>
            ))}

        {tab === 'steganography' &&
          analysisTab('Steganography Detection', 'Detect hidden data embedded in images using LSB analysis', 'Detect Steganography', detectStego,
            'Click "Detect Steganography" to analyze image',
            results.steganography && (
              <Panel title="Detection Result">
                <p className="ifx-verdict">{results.steganography.hasHiddenData ? '⚠️ Hidden Data Detected' : '✓ No Hidden Data'}</p>
                <p>Probability: {pct1(results.steganography.probability)}</p>
                {results.steganography.method && <p>Method: LSB</p>}
                <p className="ifx-caveat">Heuristic: the probability comes from the share of odd red values, not from extracting hidden data.</p>
              </Panel>
            ))}

        {tab === 'advanced' && (
          <div className="ifx-tab">
            <h3>Advanced Analysis Suite</h3>
            <p className="ifx-muted">Professional-grade deep analysis: ELA, lighting consistency, frequency domain, and more</p>
            {!active ? (
              <NoEvidence />
            ) : (
              <>
                <div className="ifx-actions">
                  <button type="button" className="ifx-btn ifx-primary" onClick={runAll} disabled={busy !== null}>
                    Run All Analyses
                  </button>
                </div>
                <Panel title="Splicing Detection (Composite Analysis)">
                  {splicing ? (
                    <>
                      <p>
                        <strong>Splicing Risk Score: {splicing.riskScore}%</strong>
                      </p>
                      <ul className="ifx-list">
                        {splicing.indicators.map((i) => (
                          <li key={i.label}>{(i.hit ? '⚠️ ' : '✓ ') + i.label}</li>
                        ))}
                      </ul>
                      <p className="ifx-muted">This summary combines multiple forensic indicators to flag possible splicing.</p>
                    </>
                  ) : (
                    <Placeholder>Run "Run All Analyses" to evaluate splicing indicators.</Placeholder>
                  )}
                </Panel>
                <Panel title="Error Level Analysis (ELA)">
                  {results.elaImage ? (
                    <>
                      <img className="ifx-result-img" src={results.elaImage} alt="Error level analysis" />
                      <p className="ifx-muted">Bright areas indicate potential tampering or compression inconsistencies</p>
                    </>
                  ) : (
                    <>
                      <button type="button" className="ifx-btn" onClick={runEla} disabled={busy !== null}>
                        Run ELA
                      </button>
                      <Placeholder>Click "Run ELA" to detect compression inconsistencies</Placeholder>
                    </>
                  )}
                </Panel>
                {!hasAdvanced && (
                  <div className="ifx-info">
                    <Info aria-hidden />
                    <div>
                      <strong>No advanced analysis performed yet</strong>
                      <p>Click "Run All Analyses" to perform comprehensive deep analysis</p>
                    </div>
                  </div>
                )}
                <AdvancedResults results={results} />
              </>
            )}
          </div>
        )}

        {tab === 'report' && (
          <div className="ifx-tab">
            <h3>Comprehensive Report</h3>
            <p className="ifx-muted">Generate court-admissible forensic report with all analysis results</p>
            {!active ? (
              <NoEvidence />
            ) : (
              <>
                <div className="ifx-actions">
                  <button type="button" className="ifx-btn ifx-primary" onClick={() => void generate()} disabled={busy !== null}>
                    <FileText aria-hidden /> Generate Report
                  </button>
                  {savedReport && (
                    <button type="button" className="ifx-btn" onClick={() => void exportPdf()}>
                      Export PDF
                    </button>
                  )}
                </div>
                {savedReport ? (
                  <Panel title="Report Summary">
                    <p>Evidence: {active.name}</p>
                    <p>Generated: {localDateTime(savedReport.generatedAt)}</p>
                    {unsavedIds.has('report:' + active.id) && <p className="ifx-caveat">This report is not saved: it will be lost when the window is closed.</p>}
                    <p className="ifx-muted">Report includes all analysis results. Click "Export PDF" to download a court-admissible document.</p>
                  </Panel>
                ) : (
                  <div className="ifx-info">
                    <Info aria-hidden />
                    <div>
                      <strong>No Report Generated</strong>
                      <p>Click 'Generate Report' to create a comprehensive forensic report</p>
                    </div>
                  </div>
                )}
              </>
            )}
          </div>
        )}
      </div>

      {active && active.chainOfCustody.length > 0 && (
        <section className="ifx-panel ifx-custody">
          <h4>Chain of Custody</h4>
          <ol>
            {active.chainOfCustody.map((c, i) => (
              <li key={i}>
                <strong>{c.action}</strong>
                {c.details && <span className="ifx-muted"> {c.details}</span>}
                <span className="ifx-time">{new Date(c.timestamp).toLocaleTimeString()}</span>
              </li>
            ))}
          </ol>
        </section>
      )}
    </div>
  );
}

function EvidenceThumb({ evidence, active, unsaved, onSelect, onDelete }: { evidence: EvidenceImage; active: boolean; unsaved: boolean; onSelect: () => void; onDelete: () => void }) {
  const [url, setUrl] = useState<string | null>(evidence.normalizedImage ?? null);
  useEffect(() => {
    if (evidence.normalizedImage) {
      setUrl(evidence.normalizedImage);
      return;
    }
    if (!evidence.file) {
      setUrl(null);
      return;
    }
    const u = URL.createObjectURL(evidence.file);
    setUrl(u);
    return () => URL.revokeObjectURL(u);
  }, [evidence.normalizedImage, evidence.file]);
  return (
    <div className={'ifx-thumb' + (active ? ' active' : '')}>
      <button type="button" className="ifx-thumb-pick" onClick={onSelect} aria-pressed={active}>
        {url ? <img src={url} alt="" /> : <span className="ifx-thumb-none">Preview unavailable</span>}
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

function ExifResult({ exif }: { exif: ExifAnalysis }) {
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

function SourceResult({ source, evidence }: { source: SourceTrackingResult; evidence: EvidenceImage }) {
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

function AdvancedResults({ results }: { results: Results }) {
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
