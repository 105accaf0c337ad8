import { Fragment, useEffect } from 'react';
import { operatorHeadings, type RibbonAction, type RibbonGroup } from './viewRegistry';
import { ViewIcon } from './viewIcons';
import { classNames } from '../base/classNames';
import { useScrollStrip } from './horizontalScroll';
import { StripScrollButton } from './StripScrollButton';
import { fetchedAhead, fetchViewAhead } from './viewComponents';

/** How long a ribbon shows before the views its subsystems named are fetched (the page settles first). */
const AHEAD_DELAY_MS = 1000;

export type RibbonClick = (actionType: RibbonAction['actionType'], target: string | undefined, actionId: string) => void;

export function RibbonButton({ action, mainTab, contentView, operatorTheme, onClick }: {
  action: RibbonAction;
  mainTab: string;
  contentView: string;
  operatorTheme?: string;
  onClick: RibbonClick;
}) {
  if (action.showOnTabs && !action.showOnTabs.includes(mainTab)) return null;
  const active = action.actionType === 'navigateToView' && action.targetViewId === contentView;
  const large = action.displayType === 'large';
  // The pointer on a button or the focus on it: its view's code is fetched before the click.
  const ahead = action.actionType === 'navigateToView' && action.targetViewId ? () => void fetchViewAhead(action.targetViewId!) : undefined;
  return (
    <button
      type="button"
      className={classNames(
        'ribbon-button',
        large ? 'ribbon-button-large' : 'ribbon-button-small',
        active && 'ribbon-button-active',
        active && operatorTheme && 'ribbon-active-' + operatorTheme,
      )}
      title={action.tooltip}
      disabled={action.disabled}
      aria-pressed={active}
      data-view-id={action.targetViewId}
      onPointerEnter={ahead}
      onFocus={ahead}
      onClick={() => {
        if (action.disabled) return;
        if (action.actionType === 'navigateToView') onClick('navigateToView', action.targetViewId, action.id);
        else onClick('customAction', undefined, action.customActionId ?? action.id);
      }}
    >
      <ViewIcon name={action.icon} size={large ? 20 : 14} />
      <span>{action.label}</span>
    </button>
  );
}

export function RibbonToolbar({ groups, mainTab, contentView, onAction }: {
  groups: RibbonGroup[];
  mainTab: string;
  contentView: string;
  onAction: RibbonClick;
}) {
  const strip = useScrollStrip('.ribbon-button-active', mainTab + ' ' + contentView);
  useEffect(() => {
    const ids = groups.flatMap((g) => g.actions)
      .filter((a) => a.actionType === 'navigateToView' && a.targetViewId && !a.disabled && (!a.showOnTabs || a.showOnTabs.includes(mainTab)))
      .map((a) => a.targetViewId!)
      .filter(fetchedAhead);
    if (ids.length === 0) return;
    const timer = setTimeout(() => ids.forEach((id) => void fetchViewAhead(id)), AHEAD_DELAY_MS);
    return () => clearTimeout(timer);
  }, [groups, mainTab]);
  if (groups.length === 0) return null;
  return (
    <div className="ribbon">
      <StripScrollButton strip={strip} direction={-1} what="views" />
      <div className="ribbon-strip" role="toolbar" aria-label="Views" ref={strip.ref}>
        {groups.map((g, i) => (
          <Fragment key={g.id}>
            {i > 0 && <div className="ribbon-separator" aria-hidden="true" />}
            <section
              className={classNames('ribbon-group', g.operatorTheme && 'ribbon-group-' + g.operatorTheme)}
              aria-label={g.operatorTheme ? operatorHeadings[g.operatorTheme] : g.name}
              data-group-id={g.id}
            >
              {(g.operatorTheme || g.name) && (
                <h3 className="ribbon-group-heading" lang={g.operatorTheme ? 'bn' : undefined}>
                  {g.operatorTheme ? operatorHeadings[g.operatorTheme] : g.name}
                </h3>
              )}
              <div className="ribbon-group-actions">
                {g.actions.map((a) => (
                  <RibbonButton key={a.id} action={a} mainTab={mainTab} contentView={contentView} operatorTheme={g.operatorTheme} onClick={onAction} />
                ))}
              </div>
            </section>
          </Fragment>
        ))}
      </div>
      <StripScrollButton strip={strip} direction={1} what="views" />
    </div>
  );
}
