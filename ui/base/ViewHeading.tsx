// The head of a view or of a part of one: the title with its subtitle, and
// the actions beside them. Each folder passes its own classes.
import type { ReactNode } from 'react';

export interface ViewHeadingClasses {
  /** The row around title and actions. */
  row: string;
  subtitle: string;
  actions: string;
}

export function ViewHeading({ classes, level = 'h2', title, subtitle, actions }: {
  classes: ViewHeadingClasses;
  /** The title's element ('h2' by default; a whole page's own head is 'h1'). */
  level?: 'h1' | 'h2';
  title: ReactNode;
  subtitle?: ReactNode;
  actions?: ReactNode;
}) {
  const Title = level;
  return (
    <div className={classes.row}>
      <div>
        <Title>{title}</Title>
        {subtitle && <p className={classes.subtitle}>{subtitle}</p>}
      </div>
      {actions && <div className={classes.actions}>{actions}</div>}
    </div>
  );
}
