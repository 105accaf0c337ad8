import type { ReactNode } from 'react';
import { mainTabs } from './viewRegistry';
import { ViewIcon } from './viewIcons';
import { classNames } from '../base/classNames';
import { useScrollStrip } from './horizontalScroll';
import { StripScrollButton } from './StripScrollButton';

export function Tabs({ children, activeKey = '' }: { children: ReactNode; activeKey?: string }) {
  const strip = useScrollStrip('.tab-button-active', activeKey);
  return (
    <div className="main-tabs">
      <StripScrollButton strip={strip} direction={-1} what="tabs" />
      <nav className="main-tabs-strip" aria-label="Tabs" ref={strip.ref}>
        {children}
      </nav>
      <StripScrollButton strip={strip} direction={1} what="tabs" />
    </div>
  );
}

export function TabButton({ id, title, icon, active, onClick }: {
  id: string; title: string; icon: string; active: boolean; onClick: (id: string) => void;
}) {
  return (
    <button
      type="button"
      className={classNames('tab-button', active && 'tab-button-active')}
      aria-current={active ? 'page' : undefined}
      data-tab-id={id}
      onClick={() => onClick(id)}
    >
      <ViewIcon name={icon} size={15} />
      <span>{title}</span>
    </button>
  );
}

export function MainTabBar({ mainTab, onOpenTab }: { mainTab: string; onOpenTab: (id: string) => void }) {
  return (
    <Tabs activeKey={mainTab}>
      {mainTabs.map((t) => (
        <TabButton key={t.id} id={t.id} title={t.title} icon={t.icon} active={t.id === mainTab} onClick={onOpenTab} />
      ))}
    </Tabs>
  );
}
