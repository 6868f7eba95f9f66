// Navigation to the first presented frame in headless Chromium: the game's
// site against the bare SDL 1.2 + GL page, alternating, median of 7 each
// (after one warm-up load of each, so both come from the browser's cache).
// A frame counts as presented when the animation frame after the first GL
// draw starts. Prints the table row as JSON.
// Usage: node navigation.mjs <site folder> <bare page folder>
import path from 'node:path';
import { launchChromium, serveFolder } from '../../tests/browser/chromium.mjs';

const [siteDir, bareDir] = process.argv.slice(2);
const RUNS = 7;

// Installed before every page's scripts.
function markFirstFrame() {
  const proto = WebGLRenderingContext.prototype;
  for (const name of ['clear', 'drawArrays', 'drawElements']) {
    const real = proto[name];
    proto[name] = function (...args) {
      if (!window.__drawn) {
        window.__drawn = true;
        requestAnimationFrame(() => { window.__firstFrame = performance.now(); });
      }
      return real.apply(this, args);
    };
  }
}

async function firstFrame(page, url) {
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.__firstFrame, { timeout: 60000, polling: 10 });
  return page.evaluate(() => window.__firstFrame);
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const site = await serveFolder(path.dirname(path.resolve(siteDir)));
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 640 });
  await page.evaluateOnNewDocument(markFirstFrame);
  const game = `${site.origin}/${path.basename(siteDir)}/index.html`;
  const bare = `${site.origin}/${path.basename(bareDir)}/bare.html`;
  await firstFrame(page, game);
  await firstFrame(page, bare);
  const times = { game: [], bare: [] };
  for (let i = 0; i < RUNS; i++) {
    times.game.push(await firstFrame(page, game));
    times.bare.push(await firstFrame(page, bare));
  }
  const g = median(times.game), b = median(times.bare);
  const ratio = g / b;
  console.log(JSON.stringify([[
    'Navigation to first frame (headless Chromium)', `${ratio.toFixed(2)}×`,
    `${g.toFixed(0)} vs ${b.toFixed(0)} ms for a bare SDL 1.2 + GL page, median of ${RUNS}, alternating; ` +
      `${ratio <= 1.3 ? 'within' : 'OVER'} the 1.3× goal`]]));
} finally {
  await browser.close();
  site.close();
}
