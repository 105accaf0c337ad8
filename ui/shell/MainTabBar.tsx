import type { ReactNode } from 'react';
import { mainTabs } from './viewRegistry';
import { ViewIcon } from './viewIcons';
import { classNames } from '../base/classNames';
import { useHorizontalStrip } from './horizontalScroll';

export function Tabs({ children, activeKey = '' }: { children: ReactNode; activeKey?: string }) {
  const ref = useHorizontalStrip('.tab-button-active', activeKey);
  return (
    <nav className="main-tabs" aria-label="Tabs" ref={ref}>
      {children}
    </nav>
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
