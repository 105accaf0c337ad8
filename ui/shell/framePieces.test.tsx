// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mockFetch } from '../base/testing/fetchGuard';
import { towerFilesAnswer } from '../towers/testing/towerFiles';
import { useSMSContext } from '../sms';
import { useWhatsAppContext } from '../chat_voip';
import { useCDRContext, type CdrRecord } from '../cdr';
import { App } from './App';
import { AppProviders } from './AppProviders';

// Each case mounts the whole frame; on a busy machine that takes seconds,
// tens of them when every core is taken.
vi.setConfig({ testTimeout: 90_000 });

const g = globalThis as Record<string, unknown>;
let smsFilter: unknown;

/** Sets a search in the SMS store and reports its filter state. */
function SmsProbe() {
  const sms = useSMSContext();
  smsFilter = sms.smsFilterState;
  useEffect(() => {
    sms.setSMSFilterState((f) => ({ ...f, searchTerm: 'bkash', direction: 'incoming' }));
  }, []); // once, at mount
  return null;
}

function mount(probe = false) {
  return render(
    <AppProviders>
      <App />
      {probe && <SmsProbe />}
    </AppProviders>,
  );
}

const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  });
const dialog = (name: string) => screen.getByRole('dialog', { name });
const toasts = () => [...document.querySelectorAll('[role="alert"]')].map((t) => t.textContent ?? '');

beforeEach(() => {
  // The tower store gets small embedded tower files; the service (announcements,
  // watchlist, case files) answers nothing.
  const towers = towerFilesAnswer();
  mockFetch((url) => towers(url) ?? new Response('', { status: 404 }));
  localStorage.clear();
  localStorage.setItem('vantrelWelcomeSeen', 'true');
  delete g.__KESTRIUM__;
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
  delete g.__KESTRIUM__;
});

describe('settings dialog', () => {
  it('in a plain browser shows three rows, switches the theme at once and saves the two switches', () => {
    mount();
    press(',', { ctrlKey: true });
    const d = dialog('Settings');
    expect(within(d).queryByText('Gemini API Key (Optional)')).toBeNull();
    fireEvent.click(within(d).getByRole('button', { name: 'Dark' }));
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(localStorage.getItem('vantrel_theme')).toBe('dark');
    fireEvent.click(within(d).getByRole('switch', { name: 'Auto-save Progress' }));
    fireEvent.click(within(d).getByRole('button', { name: 'Save Settings' }));
    return waitFor(() => {
      expect(localStorage.getItem('vantrel_autoSave')).toBe('false');
      expect(localStorage.getItem('vantrel_notifications')).toBe('true');
      expect(toasts()).toContain('Settings saved successfully');
      expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull();
    });
  });

  it('with notifications switched off the save is silent', async () => {
    mount();
    press(',', { ctrlKey: true });
    fireEvent.click(within(dialog('Settings')).getByRole('switch', { name: 'Enable Notifications' }));
    fireEvent.click(within(dialog('Settings')).getByRole('button', { name: 'Save Settings' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull());
    expect(localStorage.getItem('vantrel_notifications')).toBe('false');
    expect(toasts()).toEqual([]);
  });

  it('inside the host: stores the key, shows only its mask, keeps the key out of error texts, and checks the data location', async () => {
    const calls: Array<[string, unknown]> = [];
    let stored: string | null = null;
    let config = { visibility: 'private', shared_db_path: '' };
    let failVisibility = false;
    g.__KESTRIUM__ = {
      event: {},
      app: {},
      invoke: async (cmd: string, args: Record<string, unknown>) => {
        calls.push([cmd, args]);
        switch (cmd) {
          case 'get_app_version': return '1.0.2';
          case 'get_gemini_key_status': return stored ? { configured: true, masked: `${stored.slice(0, 8)}...${stored.slice(-4)}` } : { configured: false, masked: null };
          case 'set_gemini_key':
            if (String(args.key).endsWith('bad')) throw `Failed to save key: disk full writing ${String(args.key)}`;
            stored = String(args.key);
            return null;
          case 'clear_gemini_key': stored = null; return null;
          case 'db_get_visibility_config': return config;
          case 'db_set_visibility':
            if (failVisibility) throw 'Write config failed: read-only';
            config = { ...config, visibility: String(args.visibility) };
            return null;
          case 'db_set_shared_db_path': config = { ...config, shared_db_path: String(args.path) }; return null;
          default: throw `command ${cmd} not found`;
        }
      },
    };
    const log = vi.spyOn(console, 'error');
    mount();
    press(',', { ctrlKey: true });
    const d = dialog('Settings');
    await within(d).findByText('Version 1.0.2 • Customize your experience');
    const input = within(d).getByLabelText('Gemini API Key') as HTMLInputElement;
    expect(input.type).toBe('password');
    expect(input.placeholder).toBe('AIza...');
    const save = () => within(d).getByRole('button', { name: 'Save' });
    fireEvent.change(input, { target: { value: 'sk-not-a-key' } });
    expect((save() as HTMLButtonElement).disabled).toBe(true);

    fireEvent.change(input, { target: { value: '  AIzaSyTheSecretKey0000bad' } });
    expect((save() as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(save());
    await waitFor(() => expect(toasts().some((t) => t.startsWith('Failed to save key: disk full writing ***'))).toBe(true));
    expect(document.body.textContent).not.toContain('AIzaSyTheSecretKey0000bad');

    fireEvent.change(within(d).getByLabelText('Gemini API Key'), { target: { value: ' AIzaSyTheSecretKey1234 ' } });
    fireEvent.click(save());
    await within(d).findByText('...1234'); // the host's mask cut to the last four
    expect(calls).toContainEqual(['set_gemini_key', { key: 'AIzaSyTheSecretKey1234' }]);
    expect(toasts()).toContain('Gemini API key saved securely');
    expect(document.body.textContent).not.toContain('AIzaSyTheSecretKey1234');
    for (const c of log.mock.calls) expect(JSON.stringify(c)).not.toContain('SecretKey');

    // A relative shared path is refused before anything is stored.
    fireEvent.click(within(d).getByRole('switch', { name: 'Shared with all users' }));
    fireEvent.change(within(d).getByPlaceholderText('\\\\server\\share\\vantrel_data.db'), { target: { value: 'team/shared.db' } });
    fireEvent.click(within(d).getByRole('button', { name: 'Save Settings' }));
    await waitFor(() => expect(toasts().some((t) => t.startsWith('The shared database path must be a full path'))).toBe(true));
    expect(config).toEqual({ visibility: 'private', shared_db_path: '' });

    failVisibility = true;
    fireEvent.change(within(d).getByPlaceholderText('\\\\server\\share\\vantrel_data.db'), { target: { value: '/srv/share/team.db' } });
    fireEvent.click(within(d).getByRole('button', { name: 'Save Settings' }));
    await waitFor(() => expect(toasts()).toContain('Failed to save data visibility settings'));
    expect(screen.getByRole('dialog', { name: 'Settings' })).toBeTruthy();

    failVisibility = false;
    fireEvent.click(within(d).getByRole('button', { name: 'Save Settings' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull());
    expect(config).toEqual({ visibility: 'shared', shared_db_path: '/srv/share/team.db' });

    press(',', { ctrlKey: true });
    fireEvent.click(await within(dialog('Settings')).findByRole('button', { name: 'Remove' }));
    await within(dialog('Settings')).findByLabelText('Gemini API Key');
    expect(toasts()).toContain('API key removed');
  });
});

describe('quick actions through the one key handler', () => {
  const openPalette = () => fireEvent.click(screen.getByRole('button', { name: 'Quick Actions' }));

  it('with the palette open, F5 and Ctrl+R run once; F11, Ctrl+Shift+F and Escape are the palette\'s', async () => {
    const confirm = vi.fn(() => false);
    vi.stubGlobal('confirm', confirm);
    mount(true);
    await waitFor(() => expect(smsFilter).toMatchObject({ searchTerm: 'bkash' }));
    openPalette();
    const full = vi.fn(async () => {});
    document.documentElement.requestFullscreen = full;
    press('F5');
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog', { name: 'Quick Actions' })).toBeNull(); // not pinned: it closed
    openPalette();
    press('r', { ctrlKey: true });
    expect(screen.getAllByRole('dialog', { name: 'Generate Report' })).toHaveLength(1);
    press('Escape'); // closes the report dialog; the palette had closed on running
    expect(screen.queryByRole('dialog', { name: 'Generate Report' })).toBeNull();

    openPalette();
    press('F11');
    expect(full).toHaveBeenCalledTimes(1);
    openPalette();
    press('F', { ctrlKey: true, shiftKey: true });
    expect(toasts()).toContain('Filters cleared');
    await waitFor(() => expect(smsFilter).toMatchObject({ searchTerm: '', direction: '' }));

    openPalette();
    press('f', { ctrlKey: true });
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Search actions');
    expect(screen.queryByRole('dialog', { name: 'Global Search' })).toBeNull();
    press('Escape');
    expect(screen.queryByRole('dialog', { name: 'Quick Actions' })).toBeNull();
    expect(JSON.parse(localStorage.getItem('quickActions_history')!)).toEqual(['refresh', 'report', 'fullscreen', 'clearFilters']);
  });

  it('Ctrl+B, the shortcut the palette lists for bookmarks, opens them from the palette, even from its search field', async () => {
    mount();
    press('b', { ctrlKey: true });
    expect(screen.queryByRole('dialog', { name: 'Bookmark Management' })).toBeNull(); // not a frame key
    openPalette();
    await waitFor(() => expect(document.activeElement?.getAttribute('aria-label')).toBe('Search actions'));
    press('b', { ctrlKey: true }, document.activeElement!);
    expect(screen.getByRole('dialog', { name: 'Bookmark Management' })).toBeTruthy();
  });

  it('a pinned action keeps the palette open; the recent row shows newest first', () => {
    mount();
    openPalette();
    const panel = dialog('Quick Actions');
    const row = (id: string) => panel.querySelector(`.qa-all [data-action-id="${id}"]`) as HTMLElement;
    fireEvent.click(within(row('theme')).getByRole('button', { name: 'Pin' }));
    expect(JSON.parse(localStorage.getItem('quickActions_pinned')!)).toEqual(['theme']);
    expect(panel.querySelector('.qa-all .qa-row')?.getAttribute('data-action-id')).toBe('theme');
    fireEvent.click(within(row('theme')).getByText('Toggle Theme'));
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(screen.getByRole('dialog', { name: 'Quick Actions' })).toBeTruthy();
    fireEvent.click(within(row('export')).getByText('Export Results'));
    expect(screen.queryByRole('dialog', { name: 'Quick Actions' })).toBeNull();
    openPalette();
    const recent = [...dialog('Quick Actions').querySelectorAll('.qa-recent [data-action-id]')].map((e) => e.getAttribute('data-action-id'));
    expect(recent).toEqual(['export', 'theme']);
  });
});

describe('report dialog', () => {
  it('names the current view by its title, never by its id', () => {
    mount();
    fireEvent.click(screen.getByRole('button', { name: /LAC & Cell Analysis/ }));
    fireEvent.click(within(screen.getByRole('toolbar', { name: 'Views' })).getByRole('button', { name: 'Same Time Same Tower' }));
    press('r', { ctrlKey: true });
    const text = dialog('Generate Report').textContent ?? '';
    expect(text).toContain('Report of the current view (Same Time Same Tower).');
    expect(text).not.toContain('lacSameTimeSameTower');
  });
});

function AddChat() {
  const { addWhatsAppFile } = useWhatsAppContext();
  useEffect(() => addWhatsAppFile({
    id: 'w1', name: 'chat.txt', sourceName: 'WhatsApp 1', headers: [],
    messages: [{ id: 'm1', sender: 'Rahim', text: 'hello' }, { id: 'm2', sender: 'Karim', text: 'hi' }],
  }), [addWhatsAppFile]);
  return null;
}

describe('support hint', () => {
  it('goes once dismissed, also after the window is opened again', () => {
    const first = mount();
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss the help hint' }));
    expect(screen.queryByText('Need Help? Click here')).toBeNull();
    first.unmount();
    mount();
    expect(screen.getByRole('button', { name: 'Open support options' })).toBeTruthy();
    expect(screen.queryByText('Need Help? Click here')).toBeNull();
  });
});

let cdrSearch = '';
const cdrFile = () => ({
      id: 'c1', name: 'calls.xlsx', sourceName: 'Case File 1', headers: [],
      records: [0, 1, 2].map((i) => ({
        id: `r${i}`, sourceFileId: 'c1', fileName: 'calls.xlsx', rowIndex: i + 2, START_DTTIME: `2026-03-05 10:0${i}:00`, PROVIDER_NAME: 'GP',
        APARTY: '8801711223344', BPARTY: `880181100000${i}`, CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '2G',
        MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: '1200', CISTARTA: '1', IMEI: '111', IMSI: '470', ADDRESS: '',
      }) as CdrRecord),
});
function AddCdr() {
  const cdr = useCDRContext();
  cdrSearch = cdr.filterState.searchTerm;
  useEffect(() => {
    cdr.addFile(cdrFile());
  }, []); // once, at mount
  return null;
}
// Adds the file when its button is pressed, as an import ending while the search is open.
function AddCdrOnClick() {
  const cdr = useCDRContext();
  return <button type="button" onClick={() => cdr.addFile(cdrFile())}>add the calls</button>;
}

describe('global search', () => {
  it('groups matches per source with counts, marks the matching field, and opens a match in its grid', async () => {
    render(<AppProviders><App /><AddCdr /></AppProviders>);
    press('k', { ctrlKey: true });
    fireEvent.change(within(dialog('Global Search')).getByRole('searchbox'), { target: { value: '8801811000001' } });
    // The search runs after a pause in typing, over an index built in slices
    // when the dialog opens: on a machine whose every core is taken that
    // takes far longer than a page wait, so this one waits longer.
    const hit = await within(dialog('Global Search')).findByRole('button', { name: /BPARTY: 8801811000001/ }, { timeout: 45_000 });
    expect(within(dialog('Global Search')).getByRole('heading', { name: /^CDR \(1\)/ })).toBeTruthy();
    expect(hit.querySelector('mark')?.textContent).toBe('8801811000001');
    fireEvent.click(hit);
    await waitFor(() => expect(document.querySelector('main.content-area')?.getAttribute('data-content-view')).toBe('data'));
    expect(screen.queryByRole('dialog', { name: 'Global Search' })).toBeNull();
    expect(cdrSearch).toBe('8801811000001');
    // The record itself is marked in the grid, once the data view's code has
    // loaded (seconds on a busy machine, as the index above).
    await waitFor(() => expect(document.querySelector('tr[aria-current="true"]')?.getAttribute('data-record-id')).toBe('r1'), { timeout: 45_000 });
  });

  it('keeps what was typed when records arrive while it is open, and finds them', async () => {
    render(<AppProviders><App /><AddCdrOnClick /></AppProviders>);
    press('k', { ctrlKey: true });
    const box = within(dialog('Global Search')).getByRole('searchbox') as HTMLInputElement;
    fireEvent.change(box, { target: { value: '8801811000002' } });
    await within(dialog('Global Search')).findByText('No results found', {}, { timeout: 10_000 });
    fireEvent.click(screen.getByText('add the calls'));
    expect(box.value).toBe('8801811000002');
    await within(dialog('Global Search')).findByRole('button', { name: /BPARTY: 8801811000002/ }, { timeout: 10_000 });
  });
});

describe('dashboard', () => {
  it('counts a WhatsApp export among the loaded files and its messages among the records', async () => {
    render(<AppProviders><App /><AddChat /></AppProviders>);
    await waitFor(() => expect(document.querySelector('[data-fact="files"]')?.textContent).toBe('1'));
    expect(document.querySelector('[data-fact="records"]')?.textContent).toBe('2');
  });
});

describe('welcome tour', () => {
  it.each(['crash', 'reload'])('does not open again in a window the host brings back after a %s, only on a start', (reason) => {
    localStorage.removeItem('vantrelWelcomeSeen');
    const host = (startReason: string) => ({
      event: {}, app: { startReason },
      invoke: async (cmd: string) => (cmd === 'get_app_version' ? '1.0.2' : cmd === 'db_get_visibility_config' ? { visibility: 'private', shared_db_path: '' } : null),
    });
    g.__KESTRIUM__ = host(reason);
    mount();
    expect(document.querySelector('[data-tour-step]')).toBeNull();
    expect(localStorage.getItem('vantrelWelcomeSeen')).toBeNull(); // still owed to the next start
    cleanup();
    g.__KESTRIUM__ = host('start');
    mount();
    expect(document.querySelector('[data-tour-step]')).not.toBeNull();
  });

  it('shows on the first start, steps with a fade, and either way out marks it seen', () => {
    vi.useFakeTimers();
    localStorage.removeItem('vantrelWelcomeSeen');
    mount();
    const tour = () => document.querySelector('[data-tour-step]') as HTMLElement;
    expect(tour().dataset.tourStep).toBe('1');
    expect(tour().textContent).toContain('Step 1 of 4');
    expect(tour().textContent).toContain('25% Complete');
    for (const n of [2, 3, 4]) {
      fireEvent.click(within(tour()).getByRole('button', { name: 'Next' }));
      act(() => vi.advanceTimersByTime(300));
      expect(tour().dataset.tourStep).toBe(String(n));
    }
    fireEvent.click(within(tour()).getByRole('button', { name: 'Previous' }));
    act(() => vi.advanceTimersByTime(300));
    fireEvent.click(within(tour()).getByRole('button', { name: 'Next' }));
    act(() => vi.advanceTimersByTime(300));
    expect(tour().textContent).toContain('100% Complete');
    fireEvent.click(within(tour()).getByRole('button', { name: 'Get Started' }));
    expect(tour()).toBeNull();
    expect(localStorage.getItem('vantrelWelcomeSeen')).toBe('true');
    cleanup();

    mount();
    expect(tour()).toBeNull();
    cleanup();
    localStorage.removeItem('vantrelWelcomeSeen');
    mount();
    fireEvent.click(within(tour()).getByRole('button', { name: 'Skip tour' }));
    expect(tour()).toBeNull();
    expect(localStorage.getItem('vantrelWelcomeSeen')).toBe('true');
  });
});
