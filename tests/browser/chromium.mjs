// Debian's Chromium, headless, over the DevTools protocol (puppeteer-core;
// never a downloaded browser), with a fresh profile removed on close: the
// launcher and server of the game's browser tests, and a case runner.
import { launch, serve } from '../web/support.mjs';

// The game's browser tests' launcher and static server, under the names
// these tests use (the server's origin without the trailing slash).
export const launchChromium = launch;

export async function serveFolder(dir) {
  const { url, close } = await serve(dir);
  return { origin: url.replace(/\/$/, ''), close };
}

// Opens a test program's page (url) in a new tab of owner (a browser or a
// context), viewport (when given) set before the load, and waits until the
// program has started; the page's errors are collected in errors. In front
// first: the driver's page script starts the program once its tab is shown
// (a background tab waits for the saves).
export async function openProgram(owner, url, viewport = null) {
  const page = await owner.newPage();
  if (viewport) await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.bringToFront();
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
  return { page, errors };
}

// The whole run of a test script whose one page is its test: serves
// pageDir, opens its page file (viewport when given), runs the cases that
// cases(page, errors, browser) makes and exits with 0 when every one passed.
export async function testProgram(pageDir, pageFile, viewport, cases) {
  const server = await serveFolder(pageDir);
  const browser = await launchChromium();
  let failed = 1;
  try {
    const { page, errors } = await openProgram(browser, `${server.origin}/${pageFile}`, viewport);
    failed = await runCases(await cases(page, errors, browser));
  } catch (e) {
    console.error(e);
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

// Runs the named cases in order, printing one line each; resolves to the
// number that failed.
export async function runCases(cases, ...args) {
  let failed = 0;
  for (const [name, run] of cases) {
    try {
      await run(...args);
      console.log(`ok   ${name}`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}\n${e.stack}`);
    }
  }
  return failed;
}
