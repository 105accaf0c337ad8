import { useEffect, useRef, useState, type ReactNode } from 'react';
import { BarChart3, Brain, CircleCheck, FileUp, Headphones, Mail, MessageCircle, Rocket, ShieldCheck, X } from 'lucide-react';
import { chatLink, mailLink, openExternal, supportContact } from './supportContact';

const FADE_MS = 300;

interface Step {
  title: string;
  subtitle: string;
  body: () => ReactNode;
}

function List({ items }: { items: string[] }) {
  return (
    <ul className="tour-list">
      {items.map((t) => (
        <li key={t}><CircleCheck size={14} aria-hidden="true" /> {t}</li>
      ))}
    </ul>
  );
}

function open(url: string) {
  try {
    openExternal(url);
  } catch {
    // the support widget offers the same contacts
  }
}

const STEPS: Step[] = [
  {
    title: 'Welcome to Kestrium',
    subtitle: 'Telecom Intelligence & Digital Forensics Platform',
    body: () => (
      <>
        <h3>Welcome to Professional Analysis</h3>
        <p>The most advanced telecom forensic analysis tool designed for law enforcement and investigative agencies.</p>
        <div className="tour-tiles">
          <div className="tour-tile"><Brain size={22} aria-hidden="true" /><strong>Advanced AI</strong><span>Intelligent analysis with machine learning</span></div>
          <div className="tour-tile"><Headphones size={22} aria-hidden="true" /><strong>24/7 Support</strong><span>Direct WhatsApp &amp; email support</span></div>
        </div>
      </>
    ),
  },
  {
    title: 'Powerful Analysis Capabilities',
    subtitle: 'Everything you need for comprehensive investigations',
    body: () => (
      <>
        <div className="tour-tiles">
          <div className="tour-tile">
            <strong>Data Analysis</strong>
            <List items={['CDR (Call Detail Records) Analysis', 'IPDR (Internet Data) Analysis', 'LAC & Cell Tower Analysis', 'SMS Content Analysis']} />
          </div>
          <div className="tour-tile">
            <strong>Advanced Features</strong>
            <List items={['AI-Powered Anomaly Detection', 'Network Graph Visualization', 'Behavioral Pattern Analysis', 'Geographic Mapping']} />
          </div>
        </div>
        <div className="tour-note">
          <ShieldCheck size={18} aria-hidden="true" />
          <span><strong>Professional Grade Tools</strong> - Used by law enforcement agencies worldwide for critical investigations</span>
        </div>
      </>
    ),
  },
  {
    title: 'Your Support Team',
    subtitle: "We're here to help you succeed",
    body: () => {
      const c = supportContact();
      return (
        <>
          <h3>24/7 Personal Support</h3>
          <p>Get direct access to our expert support team for personalized assistance.</p>
          <div className="tour-tiles">
            <div className="tour-tile">
              <MessageCircle size={22} aria-hidden="true" />
              <strong>WhatsApp Support</strong>
              <span>Instant messaging support with real-time assistance</span>
              <button type="button" className="btn btn-success btn-small" onClick={() => open(chatLink(c.messaging.number, c.messaging.defaultMessage))}>Start Chat</button>
            </div>
            <div className="tour-tile">
              <Mail size={22} aria-hidden="true" />
              <strong>Email Support</strong>
              <span>Detailed technical support and feature requests</span>
              <button type="button" className="btn btn-primary btn-small" onClick={() => open(mailLink(c.email.address, 'Kestrium Support'))}>Send Email</button>
            </div>
          </div>
          <div className="tour-tile tour-wide">
            <strong>Why Choose Our Support?</strong>
            <List items={['Direct access to development team', 'On-site support visits available', 'Custom feature development', 'Training and consultation services']} />
          </div>
        </>
      );
    },
  },
  {
    title: "Let's Get Started!",
    subtitle: 'Your professional analysis journey begins now',
    body: () => (
      <>
        <h3>Ready to Analyze!</h3>
        <p>You&apos;re all set to start your professional telecom data analysis journey.</p>
        <div className="tour-tiles tour-three">
          <div className="tour-tile"><FileUp size={22} aria-hidden="true" /><strong>1. Import Data</strong><span>Upload your CDR, IPDR, SMS, or financial data files</span></div>
          <div className="tour-tile"><BarChart3 size={22} aria-hidden="true" /><strong>2. Analyze</strong><span>Use AI-powered tools to uncover insights and patterns</span></div>
          <div className="tour-tile"><Rocket size={22} aria-hidden="true" /><strong>3. Report</strong><span>Generate professional reports and visualizations</span></div>
        </div>
        <p className="tour-welcome">Welcome aboard! Your professional analysis platform is ready to use.</p>
      </>
    ),
  },
];

// The four-step tour of the first start.
export function WelcomeTour({ onComplete, onSkip }: { onComplete: () => void; onSkip: () => void }) {
  const [step, setStep] = useState(0);
  const [fading, setFading] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const go = (to: number) => {
    if (fading) return;
    setFading(true);
    timer.current = setTimeout(() => {
      setStep(to);
      setFading(false);
    }, FADE_MS);
  };

  const last = step === STEPS.length - 1;
  const s = STEPS[step];
  const percent = ((step + 1) / STEPS.length) * 100;
  return (
    <div className="tour-modal-backdrop print-hide">
      <div className="tour-modal" role="dialog" aria-modal="true" aria-label={s.title} data-tour-step={step + 1}>
        <div className="tour-head">
          <div>
            <h2>{s.title}</h2>
            <p>{s.subtitle}</p>
          </div>
          <button type="button" className="tour-skip" aria-label="Skip tour" onClick={onSkip}>
            <X size={16} aria-hidden="true" />Skip tour
          </button>
        </div>
        <div className="tour-progress">
          <div className="tour-progress-text small">
            <span>Step {step + 1} of {STEPS.length}</span>
            <span>{percent}% Complete</span>
          </div>
          <div className="tour-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
            <div className="tour-bar-fill" style={{ width: `${percent}%` }} />
          </div>
        </div>
        <div className={fading ? 'tour-body tour-fading' : 'tour-body'}>{s.body()}</div>
        <div className="tour-foot">
          {step > 0 ? <button type="button" className="btn" disabled={fading} onClick={() => go(step - 1)}>Previous</button> : <span />}
          <button type="button" className="btn btn-primary" disabled={fading} onClick={() => (last ? onComplete() : go(step + 1))}>
            {last ? 'Get Started' : 'Next'}
          </button>
        </div>
      </div>
    </div>
  );
}
