// Files dropped on the desktop window from outside it: a small GTK window of
// our own (kestrium_drag_source, built beside the host) offers their paths as
// a text/uri-list, and xdotool drags from it onto an element of the page, so
// the window's web view gets a real X drop. (WebKit takes this drop as one of
// file addresses, not of files: the page's drop event has no File for it, so
// it checks what the host does with a drop, not the page's intake.)
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { DesktopSession } from './desktop';

const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export function dragSourceExecutable(): string {
  const exe = process.env.KESTRIUM_EXE ?? resolve(here, '..', '..', 'build', 'src', 'shell', 'kestrium');
  return join(dirname(exe), 'tests', 'kestrium_drag_source');
}

/** Whether this machine can drop from the desktop (the helper built, xdotool installed). */
export function canDropFromDesktop(): boolean {
  if (!existsSync(dragSourceExecutable())) return false;
  try {
    execFileSync('xdotool', ['version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/** The top-level X window titled exactly `title`, once it is there. */
export async function xWindow(title: string, waitMs = 30_000): Promise<string> {
  const until = Date.now() + waitMs;
  for (;;) {
    try {
      const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { encoding: 'utf8' }).trim().split('\n')[0];
      if (id) return id;
    } catch {
      // none yet
    }
    if (Date.now() > until) throw new Error(`no window titled ${title}`);
    await sleep(100);
  }
}

function originOf(window: string): { x: number; y: number } {
  const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', window], { encoding: 'utf8' });
  return { x: Number(/X=(-?\d+)/.exec(geometry)?.[1] ?? 0), y: Number(/Y=(-?\d+)/.exec(geometry)?.[1] ?? 0) };
}

/** Drags `paths` from the desktop onto the page's element `selector` and lets go. */
export async function dropFromDesktop(app: DesktopSession, selector: string, paths: string[]): Promise<void> {
  const rect = await app.exec<[number, number]>(
    `const el = document.querySelector(arguments[0]);
     el.scrollIntoView({ block: 'center' });
     const r = el.getBoundingClientRect();
     return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
    [selector],
  );
  const view = originOf(await xWindow('Kestrium'));
  const target = { x: view.x + rect[0], y: view.y + rect[1] };
  // Beside the window (1280 wide) on the 1400-wide screen.
  const source = spawn(dragSourceExecutable(), ['1290', '10', ...paths], { stdio: 'ignore' });
  try {
    const at = originOf(await xWindow('kestrium drag source'));
    const from = { x: at.x + 50, y: at.y + 50 };
    const move = (x: number, y: number) => execFileSync('xdotool', ['mousemove', String(Math.round(x)), String(Math.round(y))]);
    move(from.x, from.y);
    await sleep(300);
    execFileSync('xdotool', ['mousedown', '1']);
    await sleep(200);
    for (let i = 1; i <= 20; i++) {
      move(from.x + ((target.x - from.x) * i) / 20, from.y + ((target.y - from.y) * i) / 20);
      await sleep(50);
    }
    // A few moves over the target, so WebKit has asked what the drag holds.
    for (let i = 0; i < 5; i++) {
      move(target.x + (i % 2), target.y);
      await sleep(150);
    }
    execFileSync('xdotool', ['mouseup', '1']);
    await sleep(500);
  } finally {
    source.kill('SIGTERM');
  }
}
