import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { BookOpen, Bug, Headphones, Lightbulb, Mail, MessageCircle, Phone, X } from 'lucide-react';
import { dispatchToast } from '../base/dispatchToast';
import {
  chatLink, mailLink, openExternal, supportChatMessage, supportContact, supportMailBody, telLink, type SupportIssue,
} from './supportContact';

function Entry({ icon, label, description, badge, onSelect }: { icon: ReactNode; label: string; description: string; badge?: string; onSelect: () => void }) {
  const onKey = (e: ReactKeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onSelect();
    }
  };
  return (
    <div className="support-entry" role="button" tabIndex={0} onClick={onSelect} onKeyDown={onKey} data-support-entry={label}>
      <span className="support-entry-icon">{icon}</span>
      <span className="support-entry-text">
        <span className="support-entry-label">
          {label}
          {badge && <span className="badge badge-online">{badge}</span>}
        </span>
        <span className="muted small">{description}</span>
      </span>
    </div>
  );
}

function IssueModal({ kind, onCancel, onSend }: { kind: 'bug' | 'feature'; onCancel: () => void; onSend: (text: string) => void }) {
  const [text, setText] = useState('');
  const title = kind === 'bug' ? 'Report Issue' : 'Feature Request';
  return (
    <div
      className="support-issue-modal-backdrop modal-backdrop"
      onMouseDown={(e) => e.target === e.currentTarget && onCancel()}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.stopPropagation();
          onCancel();
        }
      }}
    >
      <div className="modal support-issue-modal" role="dialog" aria-modal="true" aria-label={title}>
        <div className="modal-head">
          <h2>{title}</h2>
          <button type="button" className="icon-button" aria-label="Close" onClick={onCancel}><X size={18} aria-hidden="true" /></button>
        </div>
        <div className="modal-body">
          <textarea
            autoFocus
            rows={5}
            aria-label={title}
            placeholder={kind === 'bug' ? "Please describe the issue you're experiencing..." : 'What feature would you like to see?'}
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
        </div>
        <div className="modal-foot">
          <button type="button" className="btn" onClick={onCancel}>Cancel</button>
          <button type="button" className="btn btn-success" disabled={text.trim() === ''} onClick={() => onSend(text)}>Send via WhatsApp</button>
        </div>
      </div>
    </div>
  );
}

// Ways to reach the maker's support, at the bottom right.
const HINT_KEY = 'kestriumSupportHintDismissed';

function supportHintDismissed(): boolean {
  try {
    return localStorage.getItem(HINT_KEY) === 'true';
  } catch {
    return false;
  }
}

function dismissSupportHint() {
  try {
    localStorage.setItem(HINT_KEY, 'true');
  } catch {
    // Storage refused: the hint stays away for this window only.
  }
}

export function SupportWidget({ currentView }: { currentView: string }) {
  const contact = supportContact();
  const [open, setOpen] = useState(false);
  const [hint, setHint] = useState(() => !supportHintDismissed());
  const dropHint = () => {
    setHint(false);
    dismissSupportHint();
  };
  const [issue, setIssue] = useState<'bug' | 'feature' | null>(null);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  const chat = (kind: SupportIssue, details?: string) => {
    try {
      openExternal(chatLink(contact.messaging.number, supportChatMessage(contact.messaging.defaultMessage, currentView, kind, details)));
      setOpen(false);
    } catch {
      dispatchToast(`Unable to open WhatsApp. Please contact: ${contact.messaging.number}`, 'error');
    }
  };
  const mail = () => {
    try {
      openExternal(mailLink(contact.email.address, contact.email.subject, supportMailBody(currentView)));
      setOpen(false);
    } catch {
      dispatchToast(`Unable to open email client. Please email: ${contact.email.address}`, 'error');
    }
  };
  const call = () => {
    try {
      openExternal(telLink(contact.phone.number));
      setOpen(false);
    } catch {
      dispatchToast(`Unable to start a call. Please call: ${contact.phone.number}`, 'error');
    }
  };

  return (
    <div className="support-widget print-hide" ref={box}>
      {open && (
        <div className="support-menu" role="menu" aria-label="Get Support">
          <div className="support-menu-head">
            <div className="support-menu-title">💬 Get Support</div>
            <div className="muted small">{contact.info.supportHours}</div>
          </div>
          {contact.messaging.enabled && (
            <Entry icon={<MessageCircle size={18} />} label="WhatsApp Support" badge="Recommended" description={contact.messaging.responseTime} onSelect={() => chat('general')} />
          )}
          {contact.email.enabled && <Entry icon={<Mail size={18} />} label="Email Support" description={contact.email.responseTime} onSelect={mail} />}
          {contact.phone.enabled && <Entry icon={<Phone size={18} />} label="Phone Support" description={contact.phone.note} onSelect={call} />}
          <Entry icon={<Bug size={18} />} label="Report Issue" description="Bug reports & feedback" onSelect={() => { setIssue('bug'); setOpen(false); }} />
          <Entry icon={<Lightbulb size={18} />} label="Feature Request" description="Suggest new features" onSelect={() => { setIssue('feature'); setOpen(false); }} />
          <Entry
            icon={<BookOpen size={18} />}
            label="Help Center"
            description="Documentation & guides"
            onSelect={() => {
              window.dispatchEvent(new CustomEvent('openHelp'));
              setOpen(false);
            }}
          />
          <div className="support-quick">
            <span className="small muted">Quick Actions:</span>
            <button type="button" className="btn btn-small" onClick={() => chat('technical')}>⚙️ Technical</button>
          </div>
        </div>
      )}
      {!open && hint && (
        <span className="support-hint">
          <span aria-hidden="true">Need Help? Click here</span>
          <button type="button" className="support-hint-close" aria-label="Dismiss the help hint" onClick={dropHint}><X size={12} aria-hidden="true" /></button>
        </span>
      )}
      <button
        type="button"
        className="support-toggle"
        aria-label={open ? 'Close support options' : 'Open support options'}
        aria-expanded={open}
        onClick={() => {
          // Found once, the hint has done its work.
          if (!open && hint) dropHint();
          setOpen((o) => !o);
        }}
      >
        {open ? <X size={22} aria-hidden="true" /> : <Headphones size={22} aria-hidden="true" />}
      </button>
      {issue && (
        <IssueModal
          kind={issue}
          onCancel={() => setIssue(null)}
          onSend={(text) => {
            chat(issue, text);
            setIssue(null);
          }}
        />
      )}
    </div>
  );
}
