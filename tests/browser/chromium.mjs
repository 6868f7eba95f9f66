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
