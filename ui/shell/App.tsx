import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { AnnouncementsBanner } from '../online/AnnouncementsBanner';
import { AppFooter } from './AppFooter';
import { BookmarkManagerDialog } from './BookmarkManagerDialog';
import { CLEAR_FILTERS_EVENT, ClearFiltersListener } from './ClearFiltersListener';
import { CaseRecovery, startReason } from './CaseRecovery';
import { ContentArea } from './ContentArea';
import { DownloadNotices } from './DownloadNotices';
import { ExportDialog } from './ExportDialog';
import { GlobalSearchDialog } from './GlobalSearchDialog';
import { HeaderBar } from './HeaderBar';
import { KeyboardShortcutsDialog } from './KeyboardShortcutsDialog';
import { MainTabBar } from './MainTabBar';
import { QuickActionsPanel, type PaletteKeyHandler } from './QuickActionsPanel';
import { QUICK_ACTION_EVENT } from './quickActionEvent';
import { ReportGeneratorDialog } from './ReportGeneratorDialog';
import { RibbonToolbar, type RibbonClick } from './RibbonToolbar';
import { SettingsDialog } from './SettingsDialog';
import { Sidebar } from './Sidebar';
import { SupportWidget } from './SupportWidget';
import { WelcomeTour } from './WelcomeTour';
import { getAppVersion, isDesktopApp } from '../base/bridge';
import { RELOAD_CASE_STORES_EVENT } from '../records/watchStores';
import { DIALOG_CLOSE_ORDER, frameCommandFor, isTypingTarget, type FrameDialog } from './keyboardShortcuts';
import {
  SIDEBAR_COLLAPSED_KEY, WELCOME_SEEN_KEY, defaultSessionState, readFlag, readSessionState, writeFlag, writeSessionState,
  type OpenUploads, type OpenUploadsKey,
} from './sessionState';
import { useTheme } from '../base/ThemeProvider';
import { useToast } from '../base/ToastProvider';
import { loadUpdateService } from './updateService';
import type { UpdateOffer } from './updateOffer';
import { trackFeature } from '../base/usageAnalytics';
import { firstViewOfTab, getViewById, mainTabOf, mainTabs, ribbonGroupsFor } from './viewRegistry';
import './frameParts.css';

const WIDE_PX = 768;
const NO_DIALOGS: Record<FrameDialog, boolean> = {
  shortcuts: false, search: false, export: false, report: false, settings: false, bookmarks: false,
};

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function offerFrom(manifest: unknown): UpdateOffer | null {
  if (!manifest || typeof manifest !== 'object') return null;
  const m = manifest as Record<string, unknown>;
  if (typeof m.version !== 'string') return null;
  return {
    version: m.version,
    body: typeof m.body === 'string' ? m.body : undefined,
    url: typeof m.url === 'string' ? m.url : undefined,
    signature: typeof m.signature === 'string' ? m.signature : undefined,
  };
}

function errorMessage(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return '';
}

export function App() {
  const { showToast } = useToast();
  const { toggleTheme } = useTheme();
  const [initial] = useState(() => {
    const s = storage();
    return {
      session: s ? readSessionState(s) : defaultSessionState(),
      collapsed: s ? readFlag(s, SIDEBAR_COLLAPSED_KEY) : false,
      // The tour greets a first start; a window brought back after a crash or
      // a reload is work in progress (its case is being restored), not a start.
      welcome: s ? s.getItem(WELCOME_SEEN_KEY) === null && startReason() === 'start' : false,
    };
  });
  const [mainTab, setMainTab] = useState(initial.session.mainTab);
  const [contentView, setContentView] = useState(initial.session.contentView);
  const [openUploads, setOpenUploads] = useState<OpenUploads>(initial.session.openUploads);
  const [dialogs, setDialogs] = useState(NO_DIALOGS);
  const [welcomeShown, setWelcomeShown] = useState(initial.welcome);
  const [sidebarShown, setSidebarShown] = useState(true);
  const [sidebarCollapsed, setSidebarCollapsed] = useState(initial.collapsed);
  const [wide, setWide] = useState(() => window.innerWidth >= WIDE_PX);
  const [updateOffer, setUpdateOffer] = useState<UpdateOffer | null>(null);
  const [checkingUpdate, setCheckingUpdate] = useState(false);
  const [appVersion, setAppVersion] = useState<string | null>(null);

  // Start-up timing for the frame benchmark.
  useEffect(() => {
    performance.mark('kestrium-frame-mounted');
  }, []);

  // ---- saved view state and sidebar ----
  useEffect(() => {
    const s = storage();
    if (s) writeSessionState(s, { mainTab, contentView, openUploads });
  }, [mainTab, contentView, openUploads]);

  const firstCollapse = useRef(true);
  useEffect(() => {
    if (firstCollapse.current) {
      firstCollapse.current = false;
      return;
    }
    const s = storage();
    if (s) writeFlag(s, SIDEBAR_COLLAPSED_KEY, sidebarCollapsed);
  }, [sidebarCollapsed]);

  useEffect(() => {
    const onResize = () => setWide(window.innerWidth >= WIDE_PX);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  // ---- navigation ----
  const openMainTab = useCallback((tabId: string) => {
    if (tabId === 'dashboard') {
      setMainTab('dashboard');
      setContentView('dashboard');
      return;
    }
    setMainTab(tabId);
    setContentView(firstViewOfTab(tabId));
    trackFeature('navigation', 'tab_switch', { tab: tabId });
  }, []);

  const setActiveView = useCallback((viewId: string) => {
    setContentView(viewId);
    trackFeature('view', 'switch', { view: viewId });
  }, []);

  /**
   * Bookmarks, quick actions and search matches: the content view and the
   * main tab it belongs to, so the tab bar and the ribbon name what is shown
   * (a stand-alone view keeps the current tab).
   */
  const navigateToView = useCallback((viewId: string) => {
    setContentView(viewId);
    const tabId = getViewById(viewId)?.isMainTab ? viewId : mainTabOf(viewId);
    if (tabId) setMainTab(tabId);
  }, []);

  /** Header menu: both ids. */
  const headerNavigate = useCallback((viewId: string) => {
    setMainTab(viewId);
    setContentView(viewId);
  }, []);

  const onUploadSuccess = useCallback((tab: string, view: string) => {
    setMainTab(tab);
    setContentView(view);
  }, []);

  const onRibbon: RibbonClick = useCallback((type, target) => {
    if (type === 'navigateToView' && target && getViewById(target)) setActiveView(target);
  }, [setActiveView]);

  // ---- dialogs and quick actions ----
  const openDialog = useCallback((d: FrameDialog) => setDialogs((s) => ({ ...s, [d]: true })), []);
  const closeDialog = useCallback((d: FrameDialog) => setDialogs((s) => ({ ...s, [d]: false })), []);

  const stateRef = useRef({ mainTab, contentView, wide, dialogs });
  stateRef.current = { mainTab, contentView, wide, dialogs };

  const handleQuickAction = useCallback((actionId: string, viewId?: string) => {
    const { contentView: current, mainTab: tab, wide: isWide } = stateRef.current;
    switch (actionId) {
      case 'search': openDialog('search'); break;
      case 'export': openDialog('export'); break;
      case 'report': openDialog('report'); break;
      case 'settings': openDialog('settings'); break;
      case 'help': openDialog('shortcuts'); break;
      case 'bookmark':
      case 'viewBookmarks': openDialog('bookmarks'); break;
      case 'upload':
        setSidebarShown(true);
        setSidebarCollapsed(false);
        if (isWide) setOpenUploads((o) => ({ ...o, cdr: true }));
        break;
      case 'refresh':
        if (window.confirm('Refresh current view data? This will reload the current analysis.')) {
          // The watchlist and case files are read again from their store.
          window.dispatchEvent(new CustomEvent(RELOAD_CASE_STORES_EVENT));
          setContentView('data');
          setTimeout(() => setContentView(current), 100);
        }
        break;
      case 'analytics':
        setMainTab('entityProfiler');
        setContentView('entityProfiler');
        break;
      case 'share':
        void shareCurrentView(tab, current, showToast);
        break;
      case 'print':
        window.print();
        break;
      case 'clearFilters':
        window.dispatchEvent(new CustomEvent(CLEAR_FILTERS_EVENT));
        showToast('Filters cleared', 'success');
        break;
      case 'fullscreen':
        if (document.fullscreenElement) void document.exitFullscreen();
        else document.documentElement.requestFullscreen?.().catch((e: unknown) => console.error('Error attempting to enable fullscreen:', e));
        break;
      case 'theme':
        toggleTheme();
        showToast('Theme changed', 'success');
        break;
      default:
        if (viewId) navigateToView(viewId);
        else console.log('Unknown action:', actionId);
    }
    trackFeature('quick_action', actionId);
  }, [openDialog, navigateToView, showToast, toggleTheme]);

  // ---- keyboard: the one document key listener; the open palette is asked first ----
  const paletteKeys = useRef<PaletteKeyHandler | null>(null);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (paletteKeys.current?.(e)) {
        e.preventDefault();
        return;
      }
      if (isTypingTarget(e.target)) return;
      const cmd = frameCommandFor(e);
      if (!cmd) return;
      e.preventDefault();
      switch (cmd.kind) {
        case 'openDialog': openDialog(cmd.dialog); break;
        case 'quickAction': handleQuickAction(cmd.action); break;
        case 'tabIndex':
          if (cmd.index < mainTabs.length) openMainTab(mainTabs[cmd.index].id);
          break;
        case 'tabStep': {
          const i = mainTabs.findIndex((t) => t.id === stateRef.current.mainTab);
          const next = i < 0 ? -1 : i + cmd.step;
          if (next >= 0 && next < mainTabs.length) openMainTab(mainTabs[next].id);
          break;
        }
        case 'closeDialog': {
          const open = DIALOG_CLOSE_ORDER.find((d) => stateRef.current.dialogs[d]);
          if (open) closeDialog(open);
          break;
        }
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [openDialog, closeDialog, handleQuickAction, openMainTab]);

  useEffect(() => {
    const onHelp = () => openDialog('shortcuts');
    window.addEventListener('openHelp', onHelp);
    return () => window.removeEventListener('openHelp', onHelp);
  }, [openDialog]);

  // Views ask for frame actions by event (the dashboard's "Upload CDR").
  useEffect(() => {
    const onRequest = (e: Event) => {
      const d = (e as CustomEvent<{ id?: unknown; viewId?: unknown }>).detail;
      if (d && typeof d.id === 'string') handleQuickAction(d.id, typeof d.viewId === 'string' ? d.viewId : undefined);
    };
    window.addEventListener(QUICK_ACTION_EVENT, onRequest);
    return () => window.removeEventListener(QUICK_ACTION_EVENT, onRequest);
  }, [handleQuickAction]);

  // ---- desktop host: version and the silent update check ----
  useEffect(() => {
    if (!isDesktopApp()) return;
    let alive = true;
    void getAppVersion().then((v) => alive && setAppVersion(v));
    const timer = setTimeout(() => {
      void (async () => {
        try {
          const service = await loadUpdateService();
          const result = service ? await service.checkForUpdates() : null;
          const offer = result && result.shouldUpdate ? offerFrom(result.manifest) : null;
          if (alive && offer) setUpdateOffer(offer);
        } catch {
          // the start-up check is silent
        }
      })();
    }, 3000);
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, []);

  const checkForUpdates = useCallback(async () => {
    if (!isDesktopApp()) {
      showToast('Updates are only available in the desktop app.', 'info');
      return;
    }
    setCheckingUpdate(true);
    try {
      const service = await loadUpdateService();
      const result = service ? await service.checkForUpdates() : null;
      if (!result) showToast('Could not check for updates. Check your internet connection.', 'error');
      else if (result.shouldUpdate && offerFrom(result.manifest)) {
        const offer = offerFrom(result.manifest)!;
        setUpdateOffer(offer);
        showToast(`Update v${offer.version} available!`, 'success');
      } else showToast('You are on the latest version.', 'success');
    } catch {
      showToast('Could not check for updates.', 'error');
    } finally {
      setCheckingUpdate(false);
    }
  }, [showToast]);

  const installUpdate = useCallback(async () => {
    const offer = updateOffer;
    if (!offer) return;
    try {
      const service = await loadUpdateService();
      if (!service) throw new Error('');
      if (offer.url) {
        showToast('Updating... Please wait.', 'info');
        await service.downloadAndInstallUpdate(offer.url, offer.signature ?? '', offer.version);
        showToast('Installing update... App will restart.', 'success');
      } else {
        await service.installUpdate();
      }
    } catch (e) {
      const m = errorMessage(e);
      showToast(m ? `Update failed: ${m}` : 'Update failed. Please try again.', 'error');
    }
  }, [updateOffer, showToast]);

  // ---- layout ----
  const ribbonGroups = useMemo(() => ribbonGroupsFor(mainTab), [mainTab]);
  const toggleSection = useCallback((k: OpenUploadsKey) => setOpenUploads((o) => ({ ...o, [k]: !o[k] })), []);
  const sidebarCollapsedNow = wide && sidebarCollapsed;
  const finishWelcome = useCallback(() => {
    setWelcomeShown(false);
    const s = storage();
    try {
      s?.setItem(WELCOME_SEEN_KEY, 'true');
    } catch {
      // ignored
    }
  }, []);

  return (
    <div className="app-frame">
      <HeaderBar
        onOpenSettings={() => openDialog('settings')}
        onNavigateToView={headerNavigate}
        updateAvailable={updateOffer}
        onInstallUpdate={() => void installUpdate()}
        onCheckForUpdates={isDesktopApp() ? () => void checkForUpdates() : undefined}
        checkingUpdate={checkingUpdate}
        appVersion={appVersion}
      />
      <div className="app-body">
        <Sidebar
          openUploads={openUploads}
          onToggleSection={toggleSection}
          collapsed={sidebarCollapsed}
          onToggleCollapsed={() => setSidebarCollapsed((c) => !c)}
          shown={sidebarShown}
          onShow={setSidebarShown}
          wide={wide}
          onUploadSuccess={onUploadSuccess}
        />
        <div className={sidebarCollapsedNow ? 'content-column content-column-collapsed' : 'content-column'}>
          <div className="announcement-slot">
            <AnnouncementsBanner />
          </div>
          <CaseRecovery />
          <MainTabBar mainTab={mainTab} onOpenTab={openMainTab} />
          <RibbonToolbar groups={ribbonGroups} mainTab={mainTab} contentView={contentView} onAction={onRibbon} />
          <main className="content-area" data-content-view={contentView}>
            <ContentArea currentViewId={contentView} setActiveView={setActiveView} navigateToView={navigateToView} />
          </main>
          <AppFooter appVersion={appVersion} />
        </div>
      </div>
      <div className="floating-gutter print-hide" aria-hidden="true" />
      <SupportWidget currentView={contentView} />
      <QuickActionsPanel onAction={handleQuickAction} sidebarOpen={sidebarShown} currentView={contentView} keyHandlerRef={paletteKeys} />
      <ClearFiltersListener />
      <DownloadNotices />
      <KeyboardShortcutsDialog isOpen={dialogs.shortcuts} onClose={() => closeDialog('shortcuts')} />
      <GlobalSearchDialog isOpen={dialogs.search} onClose={() => closeDialog('search')} navigateToView={navigateToView} />
      <ExportDialog isOpen={dialogs.export} onClose={() => closeDialog('export')} currentView={contentView} />
      <ReportGeneratorDialog isOpen={dialogs.report} onClose={() => closeDialog('report')} currentView={contentView} />
      <SettingsDialog isOpen={dialogs.settings} onClose={() => closeDialog('settings')} />
      <BookmarkManagerDialog
        isOpen={dialogs.bookmarks}
        onClose={() => closeDialog('bookmarks')}
        onNavigateToView={(viewId) => navigateToView(viewId)}
        currentView={contentView}
        currentViewTitle={getViewById(contentView)?.title ?? contentView}
      />
      {welcomeShown && <WelcomeTour onComplete={finishWelcome} onSkip={finishWelcome} />}
    </div>
  );
}

async function shareCurrentView(
  mainTab: string,
  contentView: string,
  showToast: (m: string, t?: 'success' | 'error') => void,
): Promise<void> {
  const viewTitle = getViewById(contentView)?.title ?? 'Current View';
  const tabTitle = getViewById(mainTab)?.title ?? 'Current Tab';
  const text = [
    'Kestrium - Analysis Share', '',
    `View: ${viewTitle}`, `Tab: ${tabTitle}`, `View ID: ${contentView}`, `Tab ID: ${mainTab}`, '',
    `Generated at: ${new Date().toLocaleString()}`, 'Application: Kestrium',
  ].join('\n');
  if (typeof navigator.share === 'function') {
    try {
      await navigator.share({ title: `Kestrium - ${viewTitle}`, text });
      return;
    } catch {
      // fall back to the clipboard
    }
  }
  try {
    await navigator.clipboard.writeText(text);
    showToast('Share information copied to clipboard!', 'success');
  } catch {
    showToast('Unable to copy to clipboard. Please try again.', 'error');
  }
}
