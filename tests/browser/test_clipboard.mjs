// The driver's clipboard (navigator.clipboard) from a page in headless
// Chromium: writes reach the browser's clipboard, reads give the last text
// pasted on the page or written by it, a refusal prints one line and the
// game goes on. Usage: node test_clipboard.mjs <folder holding clipboard.html>
import assert from 'node:assert/strict';
import { launchChromium, runCases, serveFolder } from './chromium.mjs';

const pageDir = process.argv[2];

async function openPage(context, origin) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${origin}/clipboard.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
  await page.bringToFront();
  return { page, errors };
}

// The driver's calls, with the text's bytes as UTF-8 (a NUL allowed).
const set = (page, text) => page.evaluate((text) => {
  const bytes = new TextEncoder().encode(text);
  const p = Module._malloc(bytes.length + 1);
  HEAPU8.set(bytes, p);
  Module.ccall('clip_set', null, ['number', 'number'], [p, bytes.length]);
  Module._free(p);
}, text);
const get = (page) => page.evaluate(() => UTF8ToString(Module.ccall('clip_get', 'number', [], [])));
const settle = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 200)));

async function main() {
  const server = await serveFolder(pageDir);
  const browser = await launchChromium();
  let failed = 0;
  try {
    const allowed = await browser.createBrowserContext();
    await allowed.overridePermissions(server.origin, ['clipboard-read', 'clipboard-write',
                                                      'clipboard-sanitized-write']);
    const { page, errors } = await openPage(allowed, server.origin);
    failed += await runCases([
      ['nothing pasted or written reads as empty', async () => {
        assert.equal(await get(page), '');
      }],
      ['a write reaches the browser clipboard and reads back', async () => {
        await set(page, 'héllo wörld ✓');
        assert.equal(await get(page), 'héllo wörld ✓');
        await settle(page);
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'héllo wörld ✓');
      }],
      ['a text with a NUL is cut there', async () => {
        await set(page, 'ab\0cd');
        assert.equal(await get(page), 'ab');
        await settle(page);
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'ab');
      }],
      ['a paste on the page is what a read returns', async () => {
        await page.evaluate(() => {
          const data = new DataTransfer();
          data.setData('text/plain', 'pasted ß');
          document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
        });
        assert.equal(await get(page), 'pasted ß');
      }],
      ['no message and no page error while the browser agrees', async () => {
        assert.deepEqual(await page.evaluate(() => window.clipLog.filter((l) => !l.startsWith('WARNING'))), []);
        assert.deepEqual(errors, []);
      }],
    ]);

    // A page whose clipboard writes the browser refuses.
    const denied = await browser.createBrowserContext();
    const { page: refused, errors: refusedErrors } = await openPage(denied, server.origin);
    const cdp = await refused.createCDPSession();
    await cdp.send('Browser.setPermission', { permission: { name: 'clipboard-write' }, setting: 'denied',
                                              origin: server.origin, browserContextId: denied.id });
    failed += await runCases([
      ['a refused write prints one line, keeps the text before and does not crash', async () => {
        await set(refused, 'first');
        await set(refused, 'second');
        await settle(refused);
        const log = await refused.evaluate(() => window.clipLog.filter((l) => !l.startsWith('WARNING')));
        assert.equal(log.length, 1, log.join('\n'));
        assert.match(log[0], /^driver_clipboard_set_text: the browser refused the clipboard \(/);
        assert.equal(await get(refused), '');
        assert.deepEqual(refusedErrors, []);
      }],
    ]);
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main();
