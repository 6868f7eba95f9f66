// The driver's clipboard (navigator.clipboard) from a page in headless
// Chromium: writes reach the browser's clipboard, reads give the last text
// pasted on the page or written by it, a refusal prints one line and the
// game goes on; in the game's own page, Control+V still reaches the page as
// a paste. Usage: node test_clipboard.mjs <folder holding clipboard.html>
// [<game site folder>]
import assert from 'node:assert/strict';
import { launchChromium, openProgram, runCases, serveFolder } from './chromium.mjs';

const [pageDir, siteDir] = process.argv.slice(2);

const openPage = (context, origin) => openProgram(context, `${origin}/clipboard.html`);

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

// Another program's copy, then Control+V on the page.
async function paste(page, text) {
  await page.evaluate((text) => navigator.clipboard.writeText(text), text);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV', { commands: ['paste'] });
  await page.keyboard.up('Control');
}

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
      ['a paste on the page (Control+V) is what a read returns', async () => {
        await paste(page, 'pasted ß');
        await page.waitForFunction(() => Module.driverClipText === 'pasted ß', { timeout: 5000 });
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
    // The game's page keeps the browser's shortcuts off its keys, but not the paste.
    if (siteDir) {
      const site = await serveFolder(siteDir);
      try {
        await allowed.overridePermissions(site.origin, ['clipboard-read', 'clipboard-write',
                                                        'clipboard-sanitized-write']);
        const game = await allowed.newPage();
        await game.goto(`${site.origin}/index.html`, { waitUntil: 'load' });
        await game.waitForFunction(() => window.Browser && Browser.mainLoop.currentFrameNumber > 5,
                                   { timeout: 60000 });
        await game.bringToFront();
        failed += await runCases([
          ['Control+V in the game page is a paste the driver reads', async () => {
            await game.mouse.click(100, 100);
            await paste(game, 'into the game');
            await game.waitForFunction(() => Module.driverClipText === 'into the game', { timeout: 5000 });
          }],
        ]);
      } finally {
        site.close();
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main();
