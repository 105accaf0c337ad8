// A button that shows only an icon: its label is both its accessible name
// and its tooltip, so the two never drift apart.
import type { ReactNode } from 'react';

export function IconButton({ label, onClick, className, disabled, children }: {
  label: string;
  onClick: () => void;
  /** The folder's class for it (its CSS sizes and colours it). */
  className: string;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <button type="button" className={className} title={label} aria-label={label} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}
