// The card a view's result stands in: its heading, the actions beside it
// (exports) and its body. Each folder passes its own classes.
import type { ReactNode } from 'react';

/** A card with a heading, the actions beside it (exports) and its body. */
export function SectionCard({ className, headClass, title, actions, testId, children }: {
  className: string;
  /** The class of the row that holds the heading and the actions. */
  headClass: string;
  title: ReactNode;
  /** Given (even as false while there is nothing to export), the heading stands in the head row. */
  actions?: ReactNode;
  testId?: string;
  children?: ReactNode;
}) {
  return (
    <section className={className} data-testid={testId}>
      {actions === undefined ? <h3>{title}</h3> : <div className={headClass}><h3>{title}</h3>{actions}</div>}
      {children}
    </section>
  );
}
