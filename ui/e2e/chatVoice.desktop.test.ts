// The real window: the sample chat export in the WhatsApp conversation view,
// and voice analysis of spoken WAV, MP3, OGG and M4A files made here with
// espeak-ng, sox and GStreamer (decoded by the web view's GStreamer), and the
// sample VoIP call network drawn on the canvas and through WebGL.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow, pngStats } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

let work: string;

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), 'kestrium-voice-desktop-'));
  const wav = join(work, 'speech.wav');
  execFileSync('espeak-ng', ['-w', wav, 'Meeting at the bridge at nine tonight. Bring the money.']);
  execFileSync('sox', [wav, join(work, 'speech.mp3')]);
  execFileSync('sox', [wav, join(work, 'speech.ogg')]);
  execFileSync('gst-launch-1.0', ['-q', 'filesrc', `location=${wav}`, '!', 'wavparse', '!', 'audioconvert', '!', 'avenc_aac', '!', 'mp4mux', '!', 'filesink', `location=${join(work, 'speech.m4a')}`]);
});

afterAll(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

// After the files above are made; closed before they go.
const app = desktopWindow('document.querySelector("[data-section=whatsapp]")');

const click = (selector: string) => app.exec(`document.querySelector(${JSON.stringify(selector)}).click();`);

describe('chat and voice views in the desktop window', () => {
  it('shows the sample chat in the conversation view', async () => {
    await click('[data-section=whatsapp] .sidebar-section-head');
    await app.waitFor('document.querySelector("[data-upload-panel=whatsapp] .upload-dropzone")', 30_000);
    await dropInWindow(app, zoneOf('whatsapp'), [sampleFile('whatsapp/WhatsApp Chat with Karim.txt')]);
    await app.waitFor('document.querySelector("[data-testid=wa-grid] tbody tr")', 30_000);
    await click('.ribbon [data-view-id=whatsappConversation]');
    await app.waitFor('document.querySelector("main") && document.querySelector("main").textContent.includes("Top 10 Senders")', 30_000);
    const main = await app.exec<string>('return document.querySelector("main").textContent;');
    expect(main).toContain('Rahim');
    expect(main).toContain('Karim');
    // The emoji of the tabs and headings are drawn in colour by the installed emoji face, not as empty boxes
    // (an inactive tab: its text is grey, so any colour is the emoji's; the chart's red line is about 8 % of its box).
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.waitForPaint();
    const box = await app.exec<{ x: number; y: number; width: number; height: number; ratio: number }>(
      `const tab = [...document.querySelectorAll('main button')].find((b) => b.textContent.startsWith('📈'));
       const range = document.createRange();
       const text = tab.firstChild.nodeType === 3 ? tab.firstChild : tab.querySelector('*').firstChild;
       range.setStart(text, 0);
       range.setEnd(text, 2);
       const r = range.getBoundingClientRect();
       return { x: r.x, y: r.y, width: r.width, height: r.height, ratio: window.devicePixelRatio };`,
    );
    const k = box.ratio;
    const emoji = pngStats(await app.screenshot(), { x: box.x * k, y: box.y * k, width: box.width * k, height: box.height * k });
    expect(emoji.colourFraction).toBeGreaterThan(0.03);
  });

  it.each(['speech.wav', 'speech.mp3', 'speech.ogg', 'speech.m4a'])('measures %s', async (name) => {
    await click('[data-tab-id=ipNumberAnalysis]');
    await click('.ribbon [data-view-id=voiceAnalysis]');
    await app.waitFor('document.querySelector("[data-testid=voice-input]")', 30_000);
    const type = { wav: 'audio/wav', mp3: 'audio/mpeg', ogg: 'audio/ogg', m4a: 'audio/mp4' }[name.split('.')[1]]!;
    await app.exec(
      `const input = document.querySelector('[data-testid=voice-input]');
       const dt = new DataTransfer();
       dt.items.add(new File([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))], arguments[1], { type: arguments[2] }));
       input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
      [readFileSync(join(work, name)).toString('base64'), name, type],
    );
    await app.waitFor('[...document.querySelectorAll("button")].some((b) => b.textContent === "Analyze Audio" && !b.disabled)', 30_000);
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Analyze Audio").click();');
    await app.waitFor('document.querySelector("[data-testid=voice-summary] dl") || document.querySelector(".cv-error")', 60_000);
    expect(await app.exec<string | null>('return document.querySelector(".cv-error")?.textContent ?? null;')).toBeNull();
    const summary = await app.exec<string>('return document.querySelector("[data-testid=voice-summary]").textContent;');
    const duration = Number(/Duration([\d.]+)s/.exec(summary)?.[1]);
    const rms = Number(/RMS([\d.]+)/.exec(summary)?.[1]);
    // espeak-ng's sentence lasts about 3-4 s; compressed copies may pad a little.
    expect(duration).toBeGreaterThan(2);
    expect(duration).toBeLessThan(6);
    expect(rms).toBeGreaterThan(0.01);
    expect(summary).toMatch(/Silence Ratio\d+\.\d%/);
    // espeak-ng speaks at 22050 Hz and every copy keeps it: the file's own rate, not the decoder's.
    expect(summary).toContain('Sample Rate22050 Hz');
  });
  it.each(['canvas', 'webgl'])('draws the sample VoIP call network on the %s', async (kind) => {
    if (!(await app.exec<boolean>('return Boolean(document.querySelector("[data-upload-panel=voip] [data-status=success]"));'))) {
      await app.exec(`const head = document.querySelector('[data-section=voip] .sidebar-section-head');
        if (head.getAttribute('aria-expanded') !== 'true') head.click();`);
      await app.waitFor('document.querySelector("[data-upload-panel=voip] .upload-dropzone")', 30_000);
      await dropInWindow(app, zoneOf('voip'), [sampleFile('voip/VoIP_09638112233.xlsx')]);
      await app.waitFor('document.querySelector("[data-upload-panel=voip] [data-status=success]")', 30_000);
    }
    await app.exec(`localStorage.setItem('kestriumGraphRenderer', ${JSON.stringify(kind)});`);
    try {
      // Opened afresh, so the drawing takes the renderer asked for.
      await click('[data-tab-id=ipNumberAnalysis]');
      await click('.ribbon [data-view-id=voipDashboard]');
      await click('.ribbon [data-view-id=voipGraph]');
      await app.waitFor(`document.querySelector("[data-testid=voip-graph][data-renderer=${kind}][data-graph-state=idle]")`, 60_000);
      await new Promise((r) => setTimeout(r, 1000));
      await app.waitForPaint();
      const box = await app.exec<{ x: number; y: number; width: number; height: number; ratio: number }>(
        'const r = document.querySelector("[data-testid=voip-graph]").getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height, ratio: window.devicePixelRatio };');
      const k = box.ratio;
      const drawn = pngStats(await app.screenshot(), { x: Math.round(box.x * k), y: Math.round(box.y * k), width: Math.round(box.width * k), height: Math.round(box.height * k) });
      // Indigo numbers and violet calls on white.
      expect(drawn.distinctColors).toBeGreaterThan(10);
      expect(await app.exec<string | null>('return document.querySelector("[data-testid=voip-graph]").parentElement.querySelector("[role=status]")?.textContent ?? null;')).toBeNull();
    } finally {
      await app.exec("localStorage.removeItem('kestriumGraphRenderer');");
    }
  });
});
