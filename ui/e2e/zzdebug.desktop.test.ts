import { afterAll, beforeAll, it } from 'vitest';
import { startDesktop, type DesktopSession } from './desktop';
let app: DesktopSession;
beforeAll(async () => {
  app = await startDesktop();
  await app.waitFor('document.readyState === "complete" && document.querySelector("[data-section=cdr]")');
  await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
});
afterAll(async () => { await app?.close().catch(() => {}); });
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
it('debug', async () => {
  await app.setWindowSize(1400, 900);
  await sleep(1000);
  await app.exec(`document.querySelector('[data-tab-id="mobileFinanceAnalysis"]').click();`);
  await sleep(1500);
  const info = () => app.exec<string>(`const s=document.querySelector('.ribbon .ribbon-strip'); const e=document.querySelector('.ribbon .strip-scroll-end'); return JSON.stringify({sw:s.scrollWidth,cw:s.clientWidth,sl:s.scrollLeft,end:e?{dis:e.disabled,cls:e.className}:null, ribbon: document.querySelector('.ribbon').getBoundingClientRect().width, strip: s.getBoundingClientRect().width, style: getComputedStyle(s).overflowX, groups:[...s.children].map(c=>c.className+':'+Math.round(c.getBoundingClientRect().width)).join(',')})`);
  console.log('A', await info());
  await app.exec(`document.querySelector('.ribbon .strip-scroll-end')?.click()`);
  await sleep(1500);
  console.log('B', await info());
  await app.exec(`document.querySelector('.ribbon .strip-scroll-end')?.click()`);
  await sleep(1500);
  console.log('C', await info());
}, 120000);
