// The examples' web builds in Debian's headless Chromium: each page opened
// from its own loopback server, checked on screenshots (what it must draw,
// and a click or key that changes it), with no page error.
//   node web_examples.mjs '{"window": URL, "gui": URL, "http": URL, "catcher": URL}'
// check_examples.py --mode web serves the sites and runs this. The http
// example's server holds /scores.json back until GET /release.
import assert from 'node:assert/strict';
import { launch, GamePage, until, sleep } from '../web/support.mjs';

const CANVAS_W = 320, CANVAS_H = 240;  // every example's canvas
const VIEWPORT = { width: 640, height: 480 };
const sites = JSON.parse(process.argv[2]);

// Where the example's canvas point (cx, cy) is on the page: the canvas fills
// the page and the example scales its canvas to fit, centred.
async function layout(game) {
  const r = await game.js(() => {
    const b = Module.canvas.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  const s = Math.min(r.width / CANVAS_W, r.height / CANVAS_H);
  return (cx, cy) => ({ x: r.left + (r.width - CANVAS_W * s) / 2 + cx * s,
                        y: r.top + (r.height - CANVAS_H * s) / 2 + cy * s });
}

// A screenshot read in canvas units: at(cx, cy) and count(area, test).
async function shot(game) {
  const toPage = await layout(game);
  const png = await game.page.screenshot({ type: 'png' });
  const px = await game.js(async (b64, w, h) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const ctx = new OffscreenCanvas(w, h).getContext('2d');
    ctx.drawImage(img, 0, 0, w, h);
    return Array.from(ctx.getImageData(0, 0, w, h).data);
  }, Buffer.from(png).toString('base64'), VIEWPORT.width, VIEWPORT.height);
  const at = (cx, cy) => {
    const p = toPage(cx, cy);
    const i = (Math.floor(p.y) * VIEWPORT.width + Math.floor(p.x)) * 4;
    return [px[i], px[i + 1], px[i + 2]];
  };
  const count = (x0, y0, x1, y1, test) => {
    let n = 0;
    for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) n += test(at(x + 0.5, y + 0.5)) ? 1 : 0;
    return n;
  };
  return { at, count };
}

const near = (rgb, tol = 24) => (p) =>
  Math.abs(p[0] - (rgb >> 16 & 255)) <= tol && Math.abs(p[1] - (rgb >> 8 & 255)) <= tol &&
  Math.abs(p[2] - (rgb & 255)) <= tol;
const white = (p) => Math.min(...p) > 200;

// The page's console lines so far, joined.
const output = (game) => game.log.join('\n');
async function waitOutput(game, re, ms = 15000) {
  const m = await until(() => re.exec(output(game)), ms);
  assert.ok(m, `never printed ${re}:\n${output(game)}`);
  return m;
}

// Whether the area of a later shot differs from the earlier one. Several
// shots: the animations repeat, and a shot's own time could add up to a
// whole turn.
async function changes(game, earlier, x0, y0, x1, y1) {
  for (let i = 0; i < 4; i++) {
    await sleep(150);
    const later = await shot(game);
    for (let y = y0; y < y1; y++)
      for (let x = x0; x < x1; x++) if (String(earlier.at(x, y)) !== String(later.at(x, y))) return true;
  }
  return false;
}

async function open(browser, name) {
  const game = await GamePage.open(browser, sites[name], VIEWPORT);
  await sleep(500);  // a few frames drawn
  return game;
}

async function mouseTo(game, cx, cy) {
  const p = (await layout(game))(cx, cy);
  await game.page.mouse.move(p.x, p.y);
}

async function checkWindow(browser) {
  const game = await open(browser, 'window');
  const s = await shot(game);
  const ball = near(0xffd020, 40);
  assert.ok(near(0x203040)(s.at(4, 4)), `background ${s.at(4, 4)}`);
  assert.ok(near(0x2050a0, 30)(s.at(28, 110)), `panel fill ${s.at(28, 110)}`);
  assert.ok(s.count(16, 40, 192, 60, white) > 40, 'no title text in the panel');
  assert.equal(s.count(194, 48, 207, 80, ball), 0, 'balls drawn outside the clip');
  assert.ok(s.count(208, 40, 304, 96, ball) > 50, 'no balls inside the clip');
  assert.equal(s.count(257, 100, 304, 136, ball), 0, 'balls outside the nested clip');
  assert.ok(await changes(game, s, 208, 40, 304, 96), 'the balls do not roll: no frames');
  return game;
}

async function checkGui(browser) {
  const game = await open(browser, 'gui');
  let s = await shot(game);
  const button = near(0x404070, 12);
  // The three buttons on the row that has most of their colour.
  let row = 0, most = -1;
  for (let y = 0; y < CANVAS_H; y++) {
    const n = s.count(0, y, CANVAS_W, y + 1, button);
    if (n > most) [most, row] = [n, y];
  }
  const runs = [];
  let start = null;
  for (let x = 0; x <= CANVAS_W; x++) {
    const inside = x < CANVAS_W && button(s.at(x + 0.5, row + 0.5));
    if (inside && start === null) start = x;
    if (!inside && start !== null) { if (x - start > 40) runs.push((start + x) / 2); start = null; }
  }
  assert.equal(runs.length, 3, `expected 3 buttons, found ${runs}`);
  assert.ok(s.count(0, 0, CANVAS_W, CANVAS_H, near(0x808080, 8)) > 2000, 'no grey swatch');
  await mouseTo(game, runs[0], row);
  await sleep(600);
  s = await shot(game);
  assert.ok(near(0x7070d0, 12)(s.at(runs[0] - 30, row)), `hovered button ${s.at(runs[0] - 30, row)}`);
  await game.page.mouse.down();
  await game.page.mouse.up();
  await waitOutput(game, /clicked red/);
  await sleep(600);
  s = await shot(game);
  assert.ok(s.count(0, 0, CANVAS_W, CANVAS_H, near(0xe02020, 8)) > 2000, 'swatch not red after the click');
  return game;
}

async function checkHttp(browser) {
  const game = await open(browser, 'http');
  const dot = near(0x506070, 12);
  const first = await shot(game);
  assert.ok(first.count(130, 90, 190, 150, dot) > 20, 'no spinner while waiting');
  assert.ok(await changes(game, first, 130, 90, 190, 150), 'the spinner does not turn');
  await fetch(new URL('release', sites.http));
  await waitOutput(game, /Loaded 3 scores/);
  await sleep(300);
  const s = await shot(game);
  assert.equal(s.count(130, 90, 190, 150, dot), 0, 'spinner still shown');
  const rows = s.count(60, 48, 260, 114, near(0x304050, 6)) + s.count(60, 48, 260, 114, near(0x283848, 6));
  assert.ok(rows > 4000, `no table of scores (${rows})`);
  assert.ok(s.count(60, 48, 260, 114, white) > 100, 'no names in the table');
  return game;
}

const BASKET = near(0xa06030, 30);
const PLAY_BUTTON = (p) => near(0x3a6a3a, 10)(p) || near(0x5aa05a, 10)(p);  // plain or under the pointer
const DOC = '/documents/tuvcode-example-catcher/best.txt';

async function checkCatcher(browser) {
  const game = await open(browser, 'catcher');
  await waitOutput(game, /Best score so far: 0/);
  let s = await shot(game);
  assert.ok(s.count(0, 100, CANVAS_W, 180, PLAY_BUTTON) > 1000, 'no Play button on the title screen');
  // Play: the button goes, the basket comes, the music starts with the click.
  await mouseTo(game, CANVAS_W / 2, 140);
  await game.page.mouse.down();
  await game.page.mouse.up();
  await sleep(300);
  s = await shot(game);
  assert.equal(s.count(0, 100, CANVAS_W, 180, PLAY_BUTTON), 0, 'the title screen stayed after the click');
  assert.ok(s.count(128, 200, 192, 236, BASKET) > 300, 'no basket in the middle');
  assert.ok(await game.loudness(500) > 0.001, 'no music after the click');
  // The first star falls into the basket where it stands.
  await waitOutput(game, /Caught a star: score 1/);
  // Left held: the basket goes to the left edge.
  await game.page.keyboard.down('ArrowLeft');
  await sleep(800);
  await game.page.keyboard.up('ArrowLeft');
  s = await shot(game);
  assert.ok(s.count(0, 200, 80, 236, BASKET) > 300 && s.count(128, 200, CANVAS_W, 236, BASKET) < 20,
            'the basket did not move left');
  // Stars missed end the round; the best score is saved.
  const [, score, best] = await waitOutput(game, /Game over: score (\d+), best (\d+)/, 30000);
  assert.ok(+score >= 1 && best === score, `score ${score}, best ${best}`);
  const saved = await game.js((file) => new TextDecoder().decode((window.FS || Module.FS).readFile(file)), DOC);
  assert.equal(saved.trim(), best);
  // and kept in the browser's storage: a reloaded page starts with it.
  game.log.length = 0;
  await game.reload();
  await waitOutput(game, new RegExp(`Best score so far: ${best}`));
  return game;
}

// The framework's page when a part of the site is missing: it says why, in
// place of the program, and the reason stays.
async function checkStartFailures(browser) {
  let page;
  for (const [file, reason] of [['/index.data', /^Catcher cannot start: the data file index\.data is missing/],
                                ['/index.wasm', /^Catcher cannot start: index\.wasm is missing/]]) {
    page = await browser.newPage();
    await page.setViewport(VIEWPORT);
    await page.setRequestInterception(true);
    page.on('request', (r) => (new URL(r.url()).pathname === file ? r.respond({ status: 404, body: '' }) : r.continue()));
    const game = new GamePage(page, sites.catcher);
    await page.bringToFront();
    await page.goto(sites.catcher, { waitUntil: 'load' });
    const status = () => game.js(() => document.getElementById('status-text').textContent);
    assert.ok(await until(async () => reason.test(await status()), 15000), `${file}: the page says "${await status()}"`);
    await game.js(() => new Promise((r) => setTimeout(r, 0)));
    assert.match(await status(), reason, `${file}: the reason went away`);
    await page.close();
  }
  return { errors: [], page: { close: async () => {} } };
}

const browser = await launch();
let failed = false;
try {
  for (const [name, check] of [['window', checkWindow], ['gui', checkGui], ['http', checkHttp],
                               ['catcher', checkCatcher], ['catcher start', checkStartFailures]]) {
    if (!sites[name.split(' ')[0]]) continue;
    try {
      const game = await check(browser);
      assert.deepEqual(game.errors, [], 'page errors');
      await game.page.close();
      console.log(`web ${name}: ok`);
    } catch (e) {
      failed = true;
      console.error(`FAIL: web ${name}: ${e.message}`);
    }
  }
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
