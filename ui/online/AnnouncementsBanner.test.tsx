// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ANNOUNCEMENTS_REFRESH_MS, AnnouncementsBanner, openAnnouncementLink } from './AnnouncementsBanner';

// The banner runs in a plain browser here: it fetches the service directly.
let answer: () => Response;
const fetchSpy = vi.fn(async (..._a: unknown[]) => answer());

const two = [
  { id: 1, type: 'danger', title: 'Maintenance', message: 'Tonight\n  22:00 - 23:00', link_url: 'https://maker.example/news', link_label: 'Read more' },
  { id: 'b', type: 'success', title: '<b>New</b>', message: '<img src=x onerror=alert(1)>', image_url: 'https://maker.example/p.png', link_url: '   ' },
];
const json = (v: unknown, status = 200) => new Response(JSON.stringify(v), { status });

async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  fetchSpy.mockClear();
  sessionStorage.clear();
  vi.stubGlobal('fetch', fetchSpy);
  answer = () => json(two);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const ids = () => [...document.querySelectorAll('[data-announcement-id]')].map((e) => e.getAttribute('data-announcement-id'));

describe('AnnouncementsBanner', () => {
  it('shows nothing while loading, for [] and for a non-array answer', async () => {
    answer = () => json([]);
    const { container } = render(<AnnouncementsBanner />);
    expect(container.innerHTML).toBe('');
    await settle();
    expect(container.innerHTML).toBe('');
    cleanup();

    answer = () => json({ error: 'down' }, 500);
    const second = render(<AnnouncementsBanner />);
    await settle();
    expect(second.container.innerHTML).toBe('');
  });

  it('renders every text as text, in server order, with the right parts', async () => {
    render(<AnnouncementsBanner />);
    await settle();
    expect(ids()).toEqual(['1', 'b']);
    const [first, second] = document.querySelectorAll('.announcement');
    expect(first.className).toContain('announcement-info'); // "danger" is not a scheme
    expect(second.className).toContain('announcement-success');
    expect(first.querySelector('.announcement-message')!.textContent).toBe('Tonight\n  22:00 - 23:00');
    expect(second.querySelector('.announcement-title')!.textContent).toBe('<b>New</b>');
    expect(second.querySelector('b')).toBeNull();
    expect(second.querySelectorAll('img')).toHaveLength(1);
    const image = second.querySelector('img.announcement-image')!;
    expect(image.getAttribute('alt')).toBe('<b>New</b>');
    expect(image.getAttribute('loading')).toBe('lazy');
    expect(first.querySelector('img')).toBeNull();
    expect(screen.getByRole('button', { name: 'Read more' })).toBeTruthy();
    expect(second.querySelector('.announcement-link')!.textContent).toBe('Open Link');
    expect(screen.getAllByRole('button', { name: 'Dismiss' })).toHaveLength(2);
  });

  it('opens links in a new window, and blank links not at all', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    render(<AnnouncementsBanner />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Read more' }));
    fireEvent.click(screen.getByRole('button', { name: 'Open Link' }));
    await settle();
    expect(open).toHaveBeenCalledTimes(1);
    expect(open).toHaveBeenCalledWith('https://maker.example/news', '_blank', 'noopener,noreferrer');
  });

  it('opens no address with a user part and no mail address with parameters', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    open.mockClear();
    for (const url of ['https://service@evil.example/', 'http://a:b@evil.example/x', 'mailto:a@b.example?attach=/etc/passwd',
      'javascript:alert(1)', 'file:///etc/passwd']) {
      await openAnnouncementLink(url);
    }
    expect(open).not.toHaveBeenCalled();
    await openAnnouncementLink('mailto:news@maker.example');
    await openAnnouncementLink('https://maker.example/a@b');
    expect(open.mock.calls.map((c) => c[0])).toEqual(['mailto:news@maker.example', 'https://maker.example/a@b']);
  });

  it('keeps dismissed items hidden through reloads and reloads on its timer', async () => {
    render(<AnnouncementsBanner />);
    await settle();
    fireEvent.click(screen.getAllByRole('button', { name: 'Dismiss' })[0]);
    expect(ids()).toEqual(['b']);
    expect(fetchSpy).toHaveBeenCalledTimes(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ANNOUNCEMENTS_REFRESH_MS);
    });
    expect(fetchSpy).toHaveBeenCalledTimes(2);
    expect(ids()).toEqual(['b']);

    // A failed reload removes what was shown.
    answer = () => new Response('', { status: 502 });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ANNOUNCEMENTS_REFRESH_MS);
    });
    expect(ids()).toEqual([]);
  });

  it('keeps a closed notice closed when the page is loaded again, and only that one', async () => {
    const first = render(<AnnouncementsBanner />);
    await settle();
    fireEvent.click(screen.getAllByRole('button', { name: 'Dismiss' })[0]);
    first.unmount();

    // A new mount stands for the reloaded page: same session, same storage.
    render(<AnnouncementsBanner />);
    await settle();
    expect(ids()).toEqual(['b']);

    // Unreadable stored state is ignored rather than hiding everything.
    cleanup();
    sessionStorage.setItem('vantrel_dismissedAnnouncements', '{not json');
    render(<AnnouncementsBanner />);
    await settle();
    expect(ids()).toEqual(['1', 'b']);
  });

  it('reloads when the window becomes visible again and stops when removed', async () => {
    const { unmount } = render(<AnnouncementsBanner />);
    await settle();
    const visibility = vi.spyOn(document, 'visibilityState', 'get');
    visibility.mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(fetchSpy).toHaveBeenCalledTimes(1);
    visibility.mockReturnValue('visible');
    document.dispatchEvent(new Event('visibilitychange'));
    await settle();
    expect(fetchSpy).toHaveBeenCalledTimes(2);

    unmount();
    document.dispatchEvent(new Event('visibilitychange'));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ANNOUNCEMENTS_REFRESH_MS * 2);
    });
    expect(fetchSpy).toHaveBeenCalledTimes(2);
    visibility.mockRestore();
  });
});
