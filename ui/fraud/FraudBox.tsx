// The boxes of the fraud views: a figure with its label (the kit's stat tile
// in this folder's classes), or a labelled box of free content.
import type { ReactNode } from 'react';
import { classNames } from '../base/classNames';
import type { StatTilesClasses } from '../base/viewKit';

export const FRAUD_TILE: StatTilesClasses = { row: 'fraud-cards', tile: 'fraud-box', label: 'fraud-box-label', value: 'fraud-box-value' };

export function FraudBox({ label, wide = false, className, testId, children }: {
  label: string;
  /** Across the whole row. */
  wide?: boolean;
  /** A further class (a severity's colour). */
  className?: string;
  testId?: string;
  children: ReactNode;
}) {
  return (
    <div className={classNames('fraud-box', wide && 'fraud-box-wide', className)} data-testid={testId}>
      <div className="fraud-box-label">{label}</div>
      {children}
    </div>
  );
}
