// Pieces the suspects views share: the head with the view's title and its
// actions, and the button that turns the list's sort direction.
import type { ReactNode } from 'react';
import { ArrowDown, ArrowUp } from 'lucide-react';
import { IconButton } from '../base/IconButton';
import { ViewHeading } from '../base/ViewHeading';

const HEAD_CLASSES = { row: 'suspects-head', subtitle: 'muted', actions: 'suspects-actions no-print' };

export function SuspectsHead({ title, subtitle, actions }: { title: string; subtitle?: string; actions?: ReactNode }) {
  return <ViewHeading classes={HEAD_CLASSES} level="h1" title={title} subtitle={subtitle} actions={actions} />;
}

export function SortDirectionButton({ descending, onToggle }: { descending: boolean; onToggle: () => void }) {
  return (
    <IconButton className="icon-button" label={descending ? 'Sort Descending' : 'Sort Ascending'} onClick={onToggle}>
      {descending ? <ArrowDown size={16} aria-hidden="true" /> : <ArrowUp size={16} aria-hidden="true" />}
    </IconButton>
  );
}
