// Voice analysis of one recording in the window: nothing is stored or sent.
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import type { ViewProps } from '../base/viewTypes';
import { analyzeAudioFile, browserAudioPlatform, VOICE_ANALYSIS_MAX_SECONDS, type AudioPlatform, type VoiceAnalysisResult } from './voiceAnalysis';
import './chatVoip.css';

const INVALID = 'দয়া করে একটি বৈধ অডিও ফাইল আপলোড করুন (MP3, WAV, M4A, AAC)';
const NO_FILE = 'প্রথমে অডিও ফাইল আপলোড করুন।';
const FAILED = 'অডিও বিশ্লেষণ করতে ব্যর্থ হয়েছে।';

const AUDIO_NAME = /\.(mp3|wav|m4a|aac|ogg|oga|opus|flac|amr|3gp)$/i;
const isAudio = (f: File) => f.type.startsWith('audio/') || (f.type === '' && AUDIO_NAME.test(f.name));

export function VoiceAnalysis({ platform }: Partial<ViewProps> & { platform?: AudioPlatform }) {
  const [file, setFile] = useState<File | null>(null);
  const [url, setUrl] = useState<string | null>(null);
  const [result, setResult] = useState<VoiceAnalysisResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const urlRef = useRef<string | null>(null);
  // Each pick starts a new turn; an analysis that finishes in an old turn is dropped.
  const turn = useRef(0);

  useEffect(() => () => {
    turn.current++;
    if (urlRef.current) URL.revokeObjectURL(urlRef.current);
  }, []);

  const pick = (e: ChangeEvent<HTMLInputElement>) => {
    const f = e.target.files?.[0];
    e.target.value = '';
    if (!f) return;
    if (!isAudio(f)) {
      setError(INVALID);
      return;
    }
    turn.current++;
    setRunning(false);
    setError(null);
    setResult(null);
    if (urlRef.current) URL.revokeObjectURL(urlRef.current);
    urlRef.current = URL.createObjectURL(f);
    setUrl(urlRef.current);
    setFile(f);
  };

  const analyze = async () => {
    if (!file) {
      setError(NO_FILE);
      return;
    }
    const mine = ++turn.current;
    setRunning(true);
    setError(null);
    try {
      const found = await analyzeAudioFile(file, platform ?? browserAudioPlatform());
      if (turn.current === mine) setResult(found);
    } catch (e) {
      const msg = e instanceof Error ? e.message : e && typeof e === 'object' && 'message' in e ? String((e as { message: unknown }).message) : '';
      if (turn.current === mine) setError(msg || FAILED);
    } finally {
      if (turn.current === mine) setRunning(false);
    }
  };

  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>Voice Analysis</h2>
        <p>Local audio inspection: duration, silence ratio, amplitude and metadata.</p>
      </header>
      <div className="cv-columns">
        <section className="cv-card">
          <h3>Upload Audio</h3>
          <label className="cv-btn" style={{ alignSelf: 'flex-start' }}>
            Click to upload <span className="cv-muted">MP3, WAV, M4A, AAC</span>
            <input type="file" accept="audio/*" hidden onChange={pick} data-testid="voice-input" />
          </label>
          {file && (
            <dl className="cv-facts">
              <dt>File:</dt>
              <dd>{file.name}</dd>
              <dt>Type:</dt>
              <dd>{file.type || 'N/A'}</dd>
              <dt>Size:</dt>
              <dd>{(file.size / 1_048_576).toFixed(2)} MB</dd>
              <dt>Modified:</dt>
              <dd>{new Date(file.lastModified).toLocaleString()}</dd>
            </dl>
          )}
          <button type="button" className="cv-btn cv-primary" onClick={() => void analyze()} disabled={!file || running}>
            {running ? 'Analyzing...' : 'Analyze Audio'}
          </button>
          {error && (
            <p className="cv-error" role="alert">
              {error}
            </p>
          )}
        </section>
        <section className="cv-card">
          <h3>Playback</h3>
          {url ? <audio controls src={url} /> : <p className="cv-empty">No audio selected.</p>}
        </section>
      </div>
      <section className="cv-card" data-testid="voice-summary">
        <h3>Analysis Summary</h3>
        {result ? (
          <>
            <dl className="cv-facts">
              <dt>Duration</dt>
              <dd>{result.durationSec.toFixed(2)}s</dd>
              <dt>Sample Rate</dt>
              <dd>{result.sampleRate} Hz</dd>
              <dt>Channels</dt>
              <dd>{result.channels}</dd>
              <dt>RMS</dt>
              <dd>{result.rms.toFixed(4)}</dd>
              <dt>Peak</dt>
              <dd>{result.peak.toFixed(4)}</dd>
              <dt>Silence Ratio</dt>
              <dd>{result.silencePercent.toFixed(1)}%</dd>
            </dl>
            {result.durationSec > VOICE_ANALYSIS_MAX_SECONDS && <p className="cv-note">Only first 120s analyzed for performance.</p>}
          </>
        ) : (
          <p className="cv-empty">Upload and analyze an audio file to see results.</p>
        )}
      </section>
    </div>
  );
}
