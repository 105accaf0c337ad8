// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { mockFetch } from '../base/testing/fetchGuard';
import { towerFilesAnswer } from '../towers/testing/towerFiles';
import { App } from './App';
import { AppProviders } from './AppProviders';
import { idsWithoutView, registeredViewIds } from './viewComponents';
import { getViewById, mainTabOf, viewRegistry } from './viewRegistry';

function mount() {
  return render(
    <AppProviders>
      <App />
    </AppProviders>,
  );
}

const content = () => document.querySelector('main.content-area') as HTMLElement;
const tab = (title: string) => within(screen.getByRole('navigation', { name: 'Tabs' })).getByRole('button', { name: title });
const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  });

beforeEach(() => {
  // The tower store gets small embedded tower files; the service (announcements,
  // watchlist, case files) answers nothing.
  const towers = towerFilesAnswer();
  mockFetch((url) => towers(url) ?? new Response('', { status: 404 }));
  localStorage.clear();
  localStorage.setItem('vantrelWelcomeSeen', 'true');
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('frame navigation', () => {
  // The dashboard is a lazy chunk: its first load transforms a large module graph, which on a busy
  // machine takes longer than any wait for a render should. It is loaded here, so the wait below is
  // only the render's.
  beforeAll(async () => {
    await import('./DashboardView');
  }, 600_000);

  it('starts on the dashboard without a ribbon and marks the current tab', async () => {
    mount();
    expect(content().dataset.contentView).toBe('dashboard');
    expect(await screen.findByRole('heading', { name: 'Dashboard' }, { timeout: 10_000 })).toBeTruthy();
    expect(screen.queryByRole('toolbar', { name: 'Views' })).toBeNull();
    expect(tab('Dashboard').getAttribute('aria-current')).toBe('page');
    expect(screen.getAllByRole('button', { name: /./ }).length).toBeGreaterThan(8);
  }, 15_000);

  it('a tab opens its first view and its ribbon; a ribbon button opens its view', () => {
    mount();
    fireEvent.click(tab('IPDR Analysis'));
    expect(content().dataset.contentView).toBe('ipdrAnalysis');
    const ribbon = screen.getByRole('toolbar', { name: 'Views' });
    expect(ribbon.querySelectorAll('.ribbon-group')).toHaveLength(4);
    fireEvent.click(within(ribbon).getByRole('button', { name: 'Domain Analysis' }));
    expect(content().dataset.contentView).toBe('ipdrDomainAnalysis');
    expect(within(ribbon).getByRole('button', { name: 'Domain Analysis' }).getAttribute('aria-pressed')).toBe('true');
    expect(tab('IPDR Analysis').getAttribute('aria-current')).toBe('page');
    expect(within(content()).queryByText('This view is not available in this build yet.')).toBeNull();
  });

  it('a view that no subsystem registers yet shows the plain panel with its title', () => {
    // Views land one by one: take whichever ribbon view is still unbuilt.
    const built = new Set(registeredViewIds());
    const unbuilt = viewRegistry.find((v) => !v.isMainTab && !v.isServiceGroup && !built.has(v.id) && !idsWithoutView.has(v.id) && mainTabOf(v.id));
    if (!unbuilt) return;
    mount();
    fireEvent.click(tab(getViewById(mainTabOf(unbuilt.id)!)!.title));
    const ribbon = screen.getByRole('toolbar', { name: 'Views' });
    const group = ribbon.querySelector(`[data-group-id="${unbuilt.parentViewId}"]`) as HTMLElement | null;
    if (group) fireEvent.click(group);
    fireEvent.click(ribbon.querySelector(`[data-view-id="${unbuilt.id}"]`) as HTMLElement);
    expect(content().dataset.contentView).toBe(unbuilt.id);
    expect(within(content()).getByText('This view is not available in this build yet.')).toBeTruthy();
    expect(within(content()).getByRole('heading', { name: unbuilt.title })).toBeTruthy();
  });

  it('mobile finance shows the Bengali operator headings', () => {
    mount();
    fireEvent.click(tab('Mobile Finance Analysis'));
    const headings = [...document.querySelectorAll('.ribbon-group-heading')].map((h) => h.textContent);
    expect(headings).toEqual(['MFS Overview', 'নগদ', 'বিকাশ', 'রকেট']);
  });

  it('keyboard: Ctrl+n opens the n-th tab, Alt+arrows step without wrapping, typing is left alone', () => {
    mount();
    press('ArrowLeft', { altKey: true });
    expect(content().dataset.contentView).toBe('dashboard');
    press('5', { ctrlKey: true });
    expect(content().dataset.contentView).toBe('smsDataView');
    press('ArrowRight', { altKey: true });
    expect(content().dataset.contentView).toBe('voipDataGrid');
    press('8', { ctrlKey: true });
    press('ArrowRight', { altKey: true });
    expect(content().dataset.contentView).toBe('whatsappLanding');
    press('9', { ctrlKey: true });
    expect(content().dataset.contentView).toBe('whatsappLanding');
    const input = document.createElement('input');
    document.body.appendChild(input);
    press('2', { ctrlKey: true }, input);
    expect(content().dataset.contentView).toBe('whatsappLanding');
    input.remove();
  });

  it('keyboard opens dialogs and Escape closes them one at a time in the fixed order', () => {
    mount();
    press(',', { ctrlKey: true });
    press('F1');
    expect(screen.getAllByRole('dialog')).toHaveLength(2);
    press('Escape');
    expect(screen.queryByRole('heading', { name: 'Keyboard Shortcuts' })).toBeNull();
    expect(screen.getByRole('heading', { name: 'Settings' })).toBeTruthy();
    press('Escape');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a quick action to a view of another tab brings that tab and its ribbon', () => {
    mount();
    fireEvent.click(tab('WhatsApp Analysis'));
    act(() => {
      window.dispatchEvent(new CustomEvent('vantrelQuickAction', { detail: { id: 'open', viewId: 'bkashDataGrid' } }));
    });
    expect(content().dataset.contentView).toBe('bkashDataGrid');
    expect(tab('Mobile Finance Analysis').getAttribute('aria-current')).toBe('page');
    expect(within(screen.getByRole('toolbar', { name: 'Views' })).getAllByRole('button', { name: 'Data Grid' })
      .some((b) => b.getAttribute('aria-pressed') === 'true')).toBe(true);
  });

  it('Ctrl+A opens the entity profiler through the quick action', () => {
    mount();
    press('a', { ctrlKey: true });
    expect(content().dataset.contentView).toBe('entityProfiler');
  });
});

describe('saved view state', () => {
  it('restores tab, view and open sections when auto-save is on, and keeps saving', () => {
    localStorage.setItem('vantrel_autoSave', 'true');
    localStorage.setItem('vantrel_sessionState', JSON.stringify({
      mainTab: 'smsAnalysis', contentView: 'smsContentSearch', openUploads: { sms: true },
    }));
    mount();
    expect(content().dataset.contentView).toBe('smsContentSearch');
    expect(tab('SMS Analysis').getAttribute('aria-current')).toBe('page');
    expect(document.querySelector('[data-section="sms"] .sidebar-section-body')).not.toBeNull();
    expect(document.querySelector('[data-section="cdr"] .sidebar-section-body')).toBeNull();
    fireEvent.click(tab('CDR Analysis'));
    expect(JSON.parse(localStorage.getItem('vantrel_sessionState')!)).toMatchObject({ mainTab: 'data', contentView: 'data' });
  });

  it('without auto-save starts on the dashboard even with a saved state', () => {
    localStorage.setItem('vantrel_sessionState', JSON.stringify({ mainTab: 'smsAnalysis', contentView: 'smsContentSearch' }));
    mount();
    expect(content().dataset.contentView).toBe('dashboard');
  });

  it('a saved view that no longer exists shows View Not Found', () => {
    localStorage.setItem('vantrel_autoSave', 'true');
    localStorage.setItem('vantrel_sessionState', JSON.stringify({ mainTab: 'data', contentView: 'removedView' }));
    mount();
    expect(screen.getByRole('heading', { name: 'View Not Found' })).toBeTruthy();
    expect(screen.getByText("The selected view 'removedView' is not implemented or has been removed.")).toBeTruthy();
  });

  it('the WhatsApp tab id as a view shows View Not Found', () => {
    localStorage.setItem('vantrel_autoSave', 'true');
    localStorage.setItem('vantrel_sessionState', JSON.stringify({ mainTab: 'whatsappAnalysis', contentView: 'whatsappAnalysis' }));
    mount();
    expect(screen.getByRole('heading', { name: 'View Not Found' })).toBeTruthy();
  });

  it('collapsing the sidebar is stored and hides its sections', () => {
    mount();
    fireEvent.click(screen.getByRole('button', { name: 'Collapse for more space' }));
    expect(localStorage.getItem('vantrel_sidebarCollapsed')).toBe('true');
    expect(document.querySelector('.sidebar-sections')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Expand File Management' }));
    expect(localStorage.getItem('vantrel_sidebarCollapsed')).toBe('false');
    expect(document.querySelectorAll('.sidebar-section')).toHaveLength(7);
  });

  it('a collapsed sidebar shows its sections again below 768 px', () => {
    localStorage.setItem('vantrel_sidebarCollapsed', 'true');
    mount();
    expect(document.querySelector('.sidebar-sections')).toBeNull();
    act(() => {
      window.innerWidth = 600;
      window.dispatchEvent(new Event('resize'));
    });
    expect(document.querySelectorAll('.sidebar-section')).toHaveLength(7);
    act(() => {
      window.innerWidth = 1024;
      window.dispatchEvent(new Event('resize'));
    });
    expect(document.querySelector('.sidebar-sections')).toBeNull();
  });
});
