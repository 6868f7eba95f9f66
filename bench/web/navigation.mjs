// Navigation to the first presented frame in headless Chromium: the game's
// site against the bare SDL 1.2 + GL page, each load from a blank page.
// Rounds of 7 alternating pairs (after one warm-up load of each, so both
// come from the browser's cache); each round's ratio is the median game
// load over the median bare load, and the figure is the median of the
// rounds' ratios with their spread. A frame counts as presented when the
// animation frame after the first GL draw starts. A timeline of the loads
// (medians) shows where the game's time goes: its script parsed (the wasm
// asked for), the wasm ready, the first picture's upload and the first
// frame. Prints the table rows as JSON.
// Usage: node navigation.mjs <site folder> <bare page folder> [rounds]
import path from 'node:path';
import { launchChromium, serveFolder } from '../../tests/browser/chromium.mjs';

const [siteDir, bareDir, roundsArg] = process.argv.slice(2);
const PAIRS = 7;
const ROUNDS = Number(roundsArg) || 5;

// Installed before every page's scripts: marks on the page's clock.
function markTimeline() {
  const marks = (window.__marks = {});
  const mark = (name) => { if (!(name in marks)) marks[name] = performance.now(); };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const real = WebAssembly[name];
    WebAssembly[name] = function (...args) {
      mark('script');  // the page's script ran far enough to start its wasm
      return real.apply(this, args).then((r) => { mark('wasm'); return r; });
    };
  }
  const proto = WebGLRenderingContext.prototype;
  const upload = proto.texImage2D;
  proto.texImage2D = function (...args) {
    if (args.length == 9 && args[3] > 1) mark('upload');  // a picture's pixels, not a placeholder or a canvas
    return upload.apply(this, args);
  };
  for (const name of ['clear', 'drawArrays', 'drawElements']) {
    const real = proto[name];
    proto[name] = function (...args) {
      if (!window.__drawn) {
        window.__drawn = true;
        requestAnimationFrame(() => mark('frame'));
      }
      return real.apply(this, args);
    };
  }
}

// Each load starts from a blank page, after a moment on it: a page left
// behind makes the next navigation wait while the browser tears it down
// (the game's WebGL context, audio and storage held the bare page up by
// ~130 ms), which would be counted against whichever page comes after it.
const SETTLE_MS = 300;
async function load(page, url) {
  await page.goto('about:blank');
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.__marks && window.__marks.frame, { timeout: 60000, polling: 10 });
  return page.evaluate(() => window.__marks);
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const ms = (v) => (v === undefined ? '–' : `${v.toFixed(0)} ms`);

const site = await serveFolder(path.dirname(path.resolve(siteDir)));
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 640 });
  await page.evaluateOnNewDocument(markTimeline);
  const game = `${site.origin}/${path.basename(siteDir)}/index.html`;
  const bare = `${site.origin}/${path.basename(bareDir)}/bare.html`;
  await load(page, game);
  await load(page, bare);
  const ratios = [], all = { game: [], bare: [] };
  for (let r = 0; r < ROUNDS; r++) {
    const round = { game: [], bare: [] };
    for (let i = 0; i < PAIRS; i++) {
      round.game.push(await load(page, game));
      round.bare.push(await load(page, bare));
    }
    ratios.push(median(round.game.map((m) => m.frame)) / median(round.bare.map((m) => m.frame)));
    all.game.push(...round.game);
    all.bare.push(...round.bare);
  }
  const at = (loads, name) => {
    const v = loads.map((m) => m[name]).filter((t) => t !== undefined);
    return v.length ? median(v) : undefined;
  };
  const ratio = median(ratios);
  const g = at(all.game, 'frame'), b = at(all.bare, 'frame');
  console.log(JSON.stringify([
    ['Navigation to first frame (headless Chromium)', `${ratio.toFixed(2)}×`,
      `${g.toFixed(0)} vs ${b.toFixed(0)} ms for a bare SDL 1.2 + GL page; median of ${ROUNDS} rounds ` +
      `of ${PAIRS} alternating pairs, rounds ${Math.min(...ratios).toFixed(2)}–${Math.max(...ratios).toFixed(2)}×; ` +
      `${ratio <= 1.3 ? 'within' : 'OVER'} the 1.3× goal`],
    ['Timeline of a warm load, game (bare)', ms(g),
      `script parsed ${ms(at(all.game, 'script'))} (${ms(at(all.bare, 'script'))}), ` +
      `wasm ready ${ms(at(all.game, 'wasm'))} (${ms(at(all.bare, 'wasm'))}), ` +
      `first upload ${ms(at(all.game, 'upload'))} (${ms(at(all.bare, 'upload'))}), ` +
      `first frame ${ms(g)} (${ms(b)}); medians of ${all.game.length} loads`]]));
} finally {
  await browser.close();
  site.close();
}
