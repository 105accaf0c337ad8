// The real window: the sample chat export in the WhatsApp conversation view,
// and voice analysis of spoken WAV, MP3, OGG and M4A files made here with
// espeak-ng, sox and GStreamer (decoded by the web view's GStreamer).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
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
});
