// Play frames per second in headless Chromium: the game's play paint
// (play.html, the real Play::paint through the framework, one frame per
// animation frame) against the bare-WebGL page drawing the same passes for
// the same blobs (play_ref.html), at 480 x 320 and 1280 x 720, for 20 and
// 256 blobs. The frame-rate cap is off (--disable-frame-rate-limit): a page
// gets its next animation frame as soon as it has handed the last one to the
// compositor. Uncapped, the page's script would run far ahead of the GPU
// process (whole seconds of queued frames, counted in bursts), so the
// harness ends every frame of both pages with a one-pixel read: a frame
// counts once its GL work is done. The two pages of a size stay open in two
// tabs and take turns in front (a hidden tab gets no frames), ROUNDS times
// each; the row gives the median of the pairs' ratios. Before counting, the
// two pictures are compared: a floor that draws something else stops the
// run. Prints the table rows as JSON.
// Usage: node play.mjs <folder of play.html and play_ref.html>
// (PLAY_DEBUG=1 prints every turn's count on standard error)
import path from 'node:path';
import { launchChromium, serveFolder } from '../../tests/browser/chromium.mjs';

const [pageDir] = process.argv.slice(2);
const SIZES = [[480, 320], [1280, 720]];
const BLOBS = [20, 256];
const ROUNDS = 15;
const SETTLE_MS = 500;   // after coming to the front, before counting
const WINDOW_MS = 1000;  // frames counted over this long
const MIN_FRAMES = 4;    // and at least this many
const GOAL = 0.9;
const DIFF_LEVEL = 8;      // of 255: rounding of the premultiplied textures
const DIFF_SHARE = 0.005;  // pixels allowed beyond it
// the cap off; vsync off as well, so nothing waits for a display; no watchdog
// ending the GPU process over a slow frame (256 blobs at 1280 x 720)
const FLAGS = ['--disable-frame-rate-limit', '--disable-gpu-vsync', '--disable-gpu-watchdog'];

// Installed before every page's scripts: the time of every animation-frame
// callback, in the page's clock, and each frame's GL work finished before
// the next one starts (a one-pixel read of the page's WebGL context).
function recordFrames() {
  window.__frames = [];
  let gl = null;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const ctx = getContext.apply(this, args);
    if (ctx && /webgl/.test(args[0])) gl = ctx;
    return ctx;
  };
  const pixel = new Uint8Array(4);
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    window.__frames.push(performance.now());
    cb(t);
    if (!gl) return;
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    if (window.__grab) {  // the whole picture, once asked for
      const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight, px = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, px);
      window.__grab(px);
      window.__grab = null;
    }
  });
}

// The page's next picture as RGBA bytes.
async function picture(page) {
  await page.bringToFront();
  const b64 = await page.evaluate(() => new Promise((resolve) => {
    window.__grab = (px) => {
      let s = '';
      for (let i = 0; i < px.length; i += 0x8000) s += String.fromCharCode.apply(null, px.subarray(i, i + 0x8000));
      resolve(btoa(s));
    };
  }));
  return Buffer.from(b64, 'base64');
}

// Share of pixels where a channel differs by more than DIFF_LEVEL.
function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4)
    if (Math.abs(a[i] - b[i]) > DIFF_LEVEL || Math.abs(a[i + 1] - b[i + 1]) > DIFF_LEVEL ||
        Math.abs(a[i + 2] - b[i + 2]) > DIFF_LEVEL) n++;
  return n / (a.length / 4);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function open(browser, url, w, h, before) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error(`${url}: ${e}`));
  await page.setViewport({ width: w, height: h, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(recordFrames);
  if (before) await page.evaluateOnNewDocument(...before);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

async function waitFor(page, fn, what) {
  try {
    await page.waitForFunction(fn, { timeout: 60000, polling: 50 });
  } catch (e) {
    const why = await page.evaluate(() => window.__benchError || '');
    throw new Error(`${what}: ${why || e.message}`);
  }
}

// Frames and their span (ms, first to last) of the page in front, counted in
// the page over WINDOW_MS and at least MIN_FRAMES frames: a slow frame
// stretches the window rather than cutting the count short.
async function turn(page) {
  await page.bringToFront();
  return page.evaluate(async (settle, window_, least) => {
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    await sleep(settle);
    const first = window.__frames.length, t0 = performance.now();
    while (performance.now() - t0 < window_ || window.__frames.length - first < least) await sleep(20);
    const t = window.__frames.slice(first);
    return { frames: t.length - 1, ms: t[t.length - 1] - t[0] };
  }, SETTLE_MS, WINDOW_MS, MIN_FRAMES);
}

async function measure(browser, origin, w, h, blobs) {
  const game = await open(browser, `${origin}/play.html?blobs=${blobs}`, w, h);
  await waitFor(game, () => window.Module && Module.benchLevel, 'the game page did not paint');
  const { level, attrs } = await game.evaluate(() => ({
    level: JSON.parse(Module.benchLevel), attrs: Module.ctx.getContextAttributes() }));
  if (level.width !== w || level.height !== h || level.blobs.length !== blobs)
    throw new Error(`the game page painted ${level.blobs.length} blobs at ${level.width} x ${level.height}`);
  const ref = await open(browser, `${origin}/play_ref.html`, w, h,
                         [(r) => { window.__benchRef = r; }, { level, attrs }]);
  await waitFor(ref, () => window.__frames.length > 10 || window.__benchError, 'the reference page did not paint');
  await waitFor(ref, () => !window.__benchError, 'the reference page failed');
  // a floor that draws something else would make the figure meaningless
  const [gp, rp] = [await picture(game), await picture(ref)];
  const off = gp.length === rp.length ? differing(gp, rp) : 1;
  if (off > DIFF_SHARE)
    throw new Error(`${w} x ${h}, ${blobs} blobs: the pages' pictures differ in ${(off * 100).toFixed(1)} % of the pixels`);
  const turns = { game: [], ref: [] };
  for (let i = 0; i < ROUNDS; i++) {
    turns.game.push(await turn(game));
    turns.ref.push(await turn(ref));
    if (process.env.PLAY_DEBUG) console.error(w, h, blobs, JSON.stringify([turns.game.at(-1), turns.ref.at(-1)]));
  }
  await game.close();
  await ref.close();
  const rate = (t) => t.reduce((s, x) => s + x.frames, 0) * 1000 / t.reduce((s, x) => s + x.ms, 0);
  const g = rate(turns.game), r = rate(turns.ref);
  const pairs = turns.game.map((t, i) => (t.frames / t.ms) / (turns.ref[i].frames / turns.ref[i].ms));
  return { g, r, ratio: g / r, median: median(pairs) };
}

const site = await serveFolder(path.resolve(pageDir));
const browser = await launchChromium(FLAGS);
try {
  const rows = [];
  for (const [w, h] of SIZES)
    for (const blobs of BLOBS) {
      const m = await measure(browser, site.origin, w, h, blobs);
      // the median of the pairs, robust to the load of a shared machine drifting
      rows.push([`Play frames/s ${w} × ${h}, ${blobs} blobs (headless Chromium)`, `${m.median.toFixed(2)}×`,
                 `median of ${ROUNDS} alternating pairs of turns; over the run ${m.g.toFixed(1)} vs ` +
                 `${m.r.toFixed(1)} fps for a bare-WebGL page of the same passes (${m.ratio.toFixed(2)}×); ` +
                 `${m.median >= GOAL ? 'within' : 'UNDER'} the ${GOAL}× goal`]);
    }
  console.log(JSON.stringify(rows));
} finally {
  await browser.close();
  site.close();
}
