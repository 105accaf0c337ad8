// The card a view's result stands in: its heading, the actions beside it
// (exports) and its body. Each folder passes its own classes.
import type { ReactNode } from 'react';

/** A card with a heading, the actions beside it (exports) and its body. */
export function SectionCard({ as: Part = 'section', className, headClass, title, actions, testId, data, children }: {
  /** The element the card is (a section by default). */
  as?: 'section' | 'div';
  className: string;
  /** The class of the row that holds the heading and the actions. */
  headClass: string;
  title: ReactNode;
  /** Given (even as false while there is nothing to export), the heading stands in the head row. */
  actions?: ReactNode;
  testId?: string;
  /** Other `data-` attributes of the card. */
  data?: Record<`data-${string}`, string>;
  children?: ReactNode;
}) {
  return (
    <Part className={className} data-testid={testId} {...data}>
      {actions === undefined ? <h3>{title}</h3> : <div className={headClass}><h3>{title}</h3>{actions}</div>}
      {children}
    </Part>
  );
}
