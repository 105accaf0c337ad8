// The printable details of one frequent contact of a statement account.
import { useEffect } from 'react';
import { X } from 'lucide-react';
import { formatShortMoney } from './amountForms';
import { recordTimeText as when } from './recordTime';
import './mobileMoney.css';

export interface ContactDetail {
  /** Whose statement the figures are read from. */
  statementAccount?: string | null;
  contactAccountNumber: string;
  sentCount: number;
  sentAmount: number;
  receivedCount: number;
  receivedAmount: number;
  totalInteractions: number;
  firstInteractionDate: number | null;
  lastInteractionDate: number | null;
}

const PRINT_CLASS = 'printing-mfs-modal';

export function FrequentContactDetailModal({ serviceName, contact, onClose }: { serviceName: string; contact: ContactDetail; onClose: () => void }) {
  useEffect(() => {
    const done = () => document.body.classList.remove(PRINT_CLASS);
    window.addEventListener('afterprint', done);
    return () => {
      window.removeEventListener('afterprint', done);
      done();
    };
  }, []);
  const print = () => {
    document.body.classList.add(PRINT_CLASS);
    window.print();
  };
  return (
    <div className="modal-backdrop mfs-contact-detail-modal-print-wrapper" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="modal mfs-contact-detail-modal-content" role="dialog" aria-modal="true" aria-label={`${serviceName} Frequent Contact Details`}>
        <div className="modal-head">
          <h2>{serviceName} Frequent Contact Details</h2>
          <button type="button" className="icon-button no-print" aria-label="Close" onClick={onClose}><X size={18} aria-hidden="true" /></button>
        </div>
        <div className="modal-body mm-detail">
          {contact.statementAccount && <p><strong>Statement Account:</strong> {contact.statementAccount}</p>}
          <p><strong>Contact Account Number:</strong> {contact.contactAccountNumber}</p>
          <h3>Sent from Statement Account:</h3>
          <p>Count: {contact.sentCount}</p>
          <p>Total Amount: {formatShortMoney(contact.sentAmount)}</p>
          <h3>Received by Statement Account:</h3>
          <p>Count: {contact.receivedCount}</p>
          <p>Total Amount: {formatShortMoney(contact.receivedAmount)}</p>
          <h3>Overall Interaction:</h3>
          <p>Total Interactions: {contact.totalInteractions}</p>
          <p>First Interaction: {when(contact.firstInteractionDate)}</p>
          <p>Last Interaction: {when(contact.lastInteractionDate)}</p>
        </div>
        <div className="modal-foot no-print">
          <button type="button" className="btn" onClick={print}>Print Details</button>
          <button type="button" className="btn btn-primary" onClick={onClose}>Close</button>
        </div>
      </div>
    </div>
  );
}
