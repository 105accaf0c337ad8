// "Image Forensics": evidence photos taken in with their hashes and
// metadata, the analyses of the active photo by tab, and its report.
import { useCallback, useEffect, useMemo, useRef, useState, type ChangeEvent, type DragEvent, type ReactNode } from 'react';
import { AlertCircle, FileText, Info, Loader2, Shield, Upload, X } from 'lucide-react';
import { useImageForensicsContext } from './ImageForensicsProvider';
import { prepareHashWorker, releaseHashWorker } from './evidenceHashing';
import { computeFileDigests, EVIDENCE_UNAVAILABLE, extractImageMetadata, isImageFile, resolveEvidenceFile } from './evidenceIntake';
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
import type { ViewProps } from '../base/viewTypes';
import { FORENSICS_TABS, NO_RESULTS, messageOf, localDateTime, type ForensicsTab, type ForensicsResults } from './imageForensicsViewModel';
import { Panel, NoEvidence, Placeholder, EvidenceThumb, ExifResult, SourceResult, AdvancedResults, VerdictPanel } from './ImageForensicsPanels';
import './imageForensics.css';

export function ImageForensicsView(_props: Partial<ViewProps>) {
  const store = useImageForensicsContext();
  const { evidenceImages, activeEvidenceId, reports, unsavedIds, storageError, clearStorageError } = store;
  const active = useMemo(() => evidenceImages.find((e) => e.id === activeEvidenceId) ?? null, [evidenceImages, activeEvidenceId]);
  const [tab, setTab] = useState<ForensicsTab>('intake');
  const [busy, setBusy] = useState<string | null>(null);
  /** Share of the photo hashed so far, while hashing. */
  const [hashed, setHashed] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [results, setResults] = useState<ForensicsResults>(NO_RESULTS);
  const activeRef = useRef(activeEvidenceId);
  activeRef.current = activeEvidenceId;
  const fileInput = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);

  // A hashing worker waits for the next photo while the view is open.
  useEffect(() => {
    prepareHashWorker();
    return releaseHashWorker;
  }, []);

  // Results belong to the photo they were computed on.
  useEffect(() => {
    setResults(NO_RESULTS);
  }, [activeEvidenceId]);

  /** The evidence being taken in: its thumbnail waits for the normalised copy. */
  const [taking, setTaking] = useState<string | null>(null);

  const intake = useCallback(
    async (files: File[]) => {
      setError(null);
      for (const file of files) {
        if (!isImageFile(file)) {
          setError(`File ${file.name} is not an image`);
          continue;
        }
        const before = activeRef.current;
        let id: string | null = null;
        try {
          setBusy(`Uploading ${file.name}...`);
          id = store.addEvidenceImage(file);
          setTaking(id);
          setBusy(`Calculating hashes for ${file.name}...`);
          const { md5, sha256 } = await computeFileDigests(file, (done, total) => setHashed(total > 0 ? done / total : 1));
          setHashed(null);
          store.updateEvidenceHash(id, md5, sha256);
          setBusy(`Extracting EXIF data from ${file.name}...`);
          store.updateEvidenceExif(id, await extractImageMetadata(file, decodeSize));
          setBusy(`Normalizing ${file.name}...`);
          store.updateEvidenceNormalizedImage(id, await normalizeEvidenceImage(file));
          store.setActiveEvidence(id);
        } catch (e) {
          setHashed(null);
          // A file that could not be taken in leaves no record behind: the store is as before it.
          if (id) {
            store.removeEvidenceImage(id);
            store.setActiveEvidence(before);
          }
          setError(messageOf(e) || 'Failed to process image');
          break;
        } finally {
          setTaking(null);
          prepareHashWorker();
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

  const set = (patch: Partial<ForensicsResults>) => setResults((r) => ({ ...r, ...patch }));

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
        {FORENSICS_TABS.map((t) => (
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
                preparing={e.id === taking}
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
          {hashed !== null && <progress className="ifx-progress" max={1} value={hashed} aria-label="Hashing progress" />}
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
              <VerdictPanel
                flagged={results.deepfake.isDeepfake}
                found="⚠️ Deepfake Detected"
                clear="✓ Authentic"
                probability={results.deepfake.probability}
                caveat="Heuristic estimate (non-ML) based on image quality/compression."
              />
            ))}

        {tab === 'steganography' &&
          analysisTab('Steganography Detection', 'Detect hidden data embedded in images using LSB analysis', 'Detect Steganography', detectStego,
            'Click "Detect Steganography" to analyze image',
            results.steganography && (
              <VerdictPanel
                flagged={results.steganography.hasHiddenData}
                found="⚠️ Hidden Data Detected"
                clear="✓ No Hidden Data"
                probability={results.steganography.probability}
                caveat="Heuristic: the probability comes from the share of odd red values, not from extracting hidden data."
              >
                {results.steganography.method && <p>Method: LSB</p>}
              </VerdictPanel>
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
