// Prints one panel of the page in a window of its own: a clone of the
// panel's rendered DOM with the page's bundled styles copied as text. The
// window loads nothing (no address, no stylesheet link) and no record field
// is ever joined into HTML text.

const PRINT_RULES = '.no-print { display: none !important; } body { margin: 1.5rem; background: #fff; }';

/** The page's own style rules as text; sheets that cannot be read (other origins) are left out. */
export function bundledStyleText(doc: Document = document): string {
  const out: string[] = [];
  for (const sheet of Array.from(doc.styleSheets)) {
    try {
      for (const rule of Array.from(sheet.cssRules)) out.push(rule.cssText);
    } catch {
      // A sheet of another origin: its rules stay out of the print window.
    }
  }
  return out.join('\n');
}

function fill(target: Document, panel: HTMLElement, title: string): void {
  target.title = title;
  const style = target.createElement('style');
  style.textContent = `${bundledStyleText()}\n${PRINT_RULES}`;
  target.head.appendChild(style);
  for (const attr of ['data-theme', 'class']) {
    const v = document.documentElement.getAttribute(attr);
    if (v) target.documentElement.setAttribute(attr, v);
  }
  target.body.appendChild(target.importNode(panel, true));
}

/**
 * Opens a 1000 x 800 window titled `title` holding a copy of `panel` and
 * prints it after 500 ms. Where the window cannot be opened (a blocked
 * pop-up, a host without windows), a hidden frame of the page prints instead.
 */
export function printPanel(panel: HTMLElement, title: string, delayMs = 500): void {
  const win = window.open('', '_blank', 'width=1000,height=800');
  if (win) {
    fill(win.document, panel, title);
    win.setTimeout(() => {
      win.focus();
      win.print();
    }, delayMs);
    return;
  }
  const frame = document.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.style.cssText = 'position:fixed;right:0;bottom:0;width:0;height:0;border:0;';
  document.body.appendChild(frame);
  const doc = frame.contentDocument!;
  fill(doc, panel, title);
  setTimeout(() => {
    frame.contentWindow?.print();
    setTimeout(() => frame.remove(), 1000);
  }, delayMs);
}
