// Navigation to the first frame as a player on a real link sees it: DevTools
// network emulation (10 Mbit/s with 40 ms latency, 1.6 Mbit/s with 150 ms),
// the browser's cache off, files served gzipped as a real host would (a
// server of this script's own), pages alternating in one browser. Pages:
// the game's site; the fair floor (floor.html: the bare SDL 1.2 + GL page
// fetching and compiling the game's own js and wasm, then fetching,
// decoding and drawing the Menu's pictures with the catalogue, all from the
// checkout); and the game with its whole data before main (whole/site).
// Per link: the median first frame of each over rounds of alternating
// loads, with the rounds' spread, the bytes fetched before the first frame,
// and the time from a click on PLAY at the first frame to the first play
// frame, the game against the whole-package page. Also a warm loopback row
// (no emulation, cache on) against the same floor. Prints table rows as JSON.
// Usage: node network.mjs <build-web folder> [rounds]
import http from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch } from '../../tests/web/support.mjs';

const [webDir, roundsArg] = process.argv.slice(2);
const ROUNDS = Number(roundsArg) || 3;
const PAIRS = 3;  // alternating loads of each page in a round
const LINKS = [
  { name: '10 Mbit/s, 40 ms', down: 10e6, latency: 40 },
  { name: '1.6 Mbit/s, 150 ms', down: 1.6e6, latency: 150 },
];
const CANVAS_W = 480, CANVAS_H = 320, PLAY = [394, 150];
const FIRST_PICTURES = 3;  // the Menu's: title, More games, font
const PLAY_PICTURES = 5;   // and play's: the sprites and the ground
const GOALS = { ratio: 1.2, bytes: 0.55e6, warm: 1.25 };

// ---- a static server that gzips what compresses, as hosts do ---------------------

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
                '.png': 'image/png', '.wav': 'audio/wav', '.ogg': 'audio/ogg', '.webmanifest': 'application/manifest+json' };
const packed = new Map();
function serve(root) {
  const server = http.createServer((req, res) => {
    const file = path.join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(root) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const type = TYPES[path.extname(file)] || 'application/octet-stream';
    let body = readFileSync(file);
    const headers = { 'Content-Type': type };
    if (!/^image\/|^audio\/ogg/.test(type) && /gzip/.test(req.headers['accept-encoding'] || '')) {
      const key = file + ':' + body.length;
      if (!packed.has(key)) packed.set(key, zlib.gzipSync(body, { level: 6 }));
      body = packed.get(key);
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({ origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() })));
}

// ---- marks on the page's clock -------------------------------------------------------

// Installed before every page's scripts. A frame counts as presented when
// the animation frame after the first draw that follows the Menu's pictures'
// uploads starts ('frame'); the same after play's pictures ('play'). The
// bytes of every response complete by the first frame go with it.
function markFrames(first, play) {
  const marks = (window.__marks = {});
  let pictures = 0, waiting = null;
  const proto = WebGLRenderingContext.prototype;
  const upload = proto.texImage2D;
  proto.texImage2D = function (...args) {
    // a picture's pixels: from memory (9 arguments, not null) or an image
    const picture = args.length == 9 ? args[3] > 1 && args[8] : args.length == 6;
    if (picture) {
      pictures++;
      if (pictures == first && !waiting) waiting = 'frame';
      if (pictures == play) waiting = 'play';
    }
    return upload.apply(this, args);
  };
  for (const name of ['drawArrays', 'drawElements']) {
    const real = proto[name];
    proto[name] = function (...args) {
      if (waiting) {
        const name = waiting;
        waiting = null;
        requestAnimationFrame(() => {
          const now = performance.now();
          marks[name] = now;
          if (name == 'frame') {
            const done = [performance.getEntriesByType('navigation')[0],
                          ...performance.getEntriesByType('resource')].filter((e) => e.responseEnd <= now);
            marks.bytes = done.reduce((sum, e) => sum + e.transferSize, 0);
          }
        });
      }
      return real.apply(this, args);
    };
  }
  window.addEventListener('mousedown', () => { if (!('click' in marks)) marks.click = performance.now(); }, true);
}

// ---- loads -----------------------------------------------------------------------------

async function emulate(cdp, link) {
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: !!link.down });
  await cdp.send('Network.emulateNetworkConditions', link.down
    ? { offline: false, latency: link.latency, downloadThroughput: link.down / 8, uploadThroughput: link.down / 8 }
    : { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
}

// One load from a blank page, after a moment on it (a page left behind
// holds the next navigation up while it is torn down), with the saves of
// earlier loads cleared (each starts in the Menu); with click, PLAY is
// clicked at the first frame and the play frame awaited.
const SETTLE_MS = 300;
async function load(page, url, click) {
  await page.goto('about:blank');
  await cdp.send('Storage.clearDataForOrigin', { origin: new URL(url).origin, storageTypes: 'all' });
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.__marks && window.__marks.frame, { timeout: 120000, polling: 10 });
  if (click) {
    const r = await page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    const s = Math.min(r.width / CANVAS_W, r.height / CANVAS_H);
    await page.mouse.click(r.left + (r.width - CANVAS_W * s) / 2 + PLAY[0] * s,
                           r.top + (r.height - CANVAS_H * s) / 2 + PLAY[1] * s);
    await page.waitForFunction(() => window.__marks.play, { timeout: 120000, polling: 10 });
  }
  return page.evaluate(() => window.__marks);
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const within = (ok) => (ok ? 'within' : 'OVER');

const server = await serve(path.resolve(webDir));
const browser = await launch();
const rows = [];
let cdp;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 640 });
  await page.setBypassServiceWorker(true);  // every load from the link, as a first visit
  await page.evaluateOnNewDocument(markFrames, FIRST_PICTURES, PLAY_PICTURES);
  cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const url = { game: `${server.origin}/site/index.html`, floor: `${server.origin}/web-bench/floor.html`,
                whole: `${server.origin}/web-bench/whole/site/index.html` };
  for (const link of [...LINKS, { name: 'loopback, warm' }]) {
    await emulate(cdp, link);
    const clicks = link.down ? ['game', 'whole'] : [];
    for (const which of ['game', 'floor', ...clicks]) await load(page, url[which], false);  // warm-up
    const ratios = [], all = { game: [], floor: [] }, clicked = { game: [], whole: [] };
    for (let r = 0; r < ROUNDS; r++) {
      const round = { game: [], floor: [] };
      for (let i = 0; i < PAIRS; i++) {
        round.game.push(await load(page, url.game, false));
        round.floor.push(await load(page, url.floor, false));
      }
      ratios.push(median(round.game.map((m) => m.frame)) / median(round.floor.map((m) => m.frame)));
      all.game.push(...round.game);
      all.floor.push(...round.floor);
      for (const which of clicks) clicked[which].push(await load(page, url[which], true));
    }
    const ratio = median(ratios), g = median(all.game.map((m) => m.frame)), f = median(all.floor.map((m) => m.frame));
    const spread = `rounds ${Math.min(...ratios).toFixed(2)}–${Math.max(...ratios).toFixed(2)}×`;
    if (!link.down) {
      rows.push([`Warm loopback to first frame, game / first-screen floor`, `${ratio.toFixed(2)}×`,
                 `${g.toFixed(0)} vs ${f.toFixed(0)} ms; ${spread}; ${within(ratio <= GOALS.warm)} the ` +
                 `${GOALS.warm}× goal`]);
      continue;
    }
    const bytes = median(all.game.map((m) => m.bytes)), floorBytes = median(all.floor.map((m) => m.bytes));
    const toPlay = (loads) => median(loads.map((m) => m.play - m.click));
    const play = toPlay(clicked.game), whole = toPlay(clicked.whole);
    rows.push([`Network first frame, ${link.name}: game / fair floor`, `${ratio.toFixed(2)}×`,
               `${g.toFixed(0)} vs ${f.toFixed(0)} ms (whole-package page ` +
               `${median(clicked.whole.map((m) => m.frame)).toFixed(0)} ms); median of ${ROUNDS} rounds of ${PAIRS} ` +
               `alternating pairs, ${spread}; ${within(ratio <= GOALS.ratio)} the ${GOALS.ratio}× goal`]);
    rows.push([`Network bytes before the first frame, ${link.name}`, `${(bytes / 1e6).toFixed(2)} MB`,
               `floor ${(floorBytes / 1e6).toFixed(2)} MB, whole-package page ` +
               `${(median(clicked.whole.map((m) => m.bytes)) / 1e6).toFixed(2)} MB; ` +
               `${within(bytes <= GOALS.bytes)} the ${GOALS.bytes / 1e6} MB goal`]);
    const navToPlay = (loads) => median(loads.map((m) => m.play));
    rows.push([`Click on PLAY at the first frame to the first play frame, ${link.name}`, `${play.toFixed(0)} ms`,
               `whole-package page ${whole.toFixed(0)} ms; ${within(play <= whole)} the goal (no slower); ` +
               `navigation to the play frame ${navToPlay(clicked.game).toFixed(0)} vs ` +
               `${navToPlay(clicked.whole).toFixed(0)} ms`]);
  }
  console.log(JSON.stringify(rows));
} finally {
  await browser.close();
  server.close();
}
