// Shared helpers of the browser tests: the built site served on loopback,
// Debian's Chromium driven headless over the DevTools protocol
// (puppeteer-core, never a downloaded browser), the game's canvas read from
// screenshots, and the game's saved record read and written in the page's
// document folder.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, after } from 'node:test';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const siteDir = process.env.GLORPS_SITE_DIR || path.join(sourceDir, 'build-web/site');
export const shotDir = process.env.GLORPS_SHOT_DIR || path.join(sourceDir, 'build-web/shots');

// The game's canvas units and saved record (see game/game.h).
export const CANVAS_W = 480, CANVAS_H = 320;
export const STATE = { PLAY: 1, MENU: 2, PAUSE: 3, GAMEOVER: 4 };
const RECORD_SIZE = 11640, LEVEL = 16, BLOB = 36, BLOB_SIZE = 44, BLOB_MAX = 256;
export const DOC_DIR = '/documents/org.tuvcode.glorpsdesktop';

// ---- the site and the browser ------------------------------------------------

// python3's static server on a free loopback port (or the port given);
// resolves to its base URL.
export function serve(dir = siteDir, port = 0) {
  if (dir === siteDir && !existsSync(path.join(dir, 'index.html'))) throw new Error(`no site in ${dir}: run make web`);
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', dir, String(port)],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) resolve({ url: `http://127.0.0.1:${m[1]}/`, port: +m[1], close: () => {
        server.kill('SIGTERM');
        return new Promise((done) => server.exitCode !== null || server.signalCode !== null ? done() : server.on('exit', done));
      } });
    });
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}): ${out}`)));
  });
}

// Headless Chromium with a fresh profile, its popup blocker on as shipped;
// extraArgs are added to its command line. It is given no display: headless
// needs none, and with the caller's (one gone away, say) its GPU process
// tries the X server and the pages get no WebGL.
export async function launch(extraArgs = []) {
  const profile = mkdtempSync(path.join(tmpdir(), 'glorps-chromium-'));
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    env,
    // Desktop Chromium's own audio and popup rules: headless would let a
    // page's audio start by itself, and puppeteer turns the blocker off.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--mute-audio', '--autoplay-policy=document-user-activation-required',
           ...extraArgs],
    ignoreDefaultArgs: ['--disable-popup-blocking'],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// The site served and a browser launched before a test file's tests, both
// ended after them: site.url, site.browser.
export function siteForTests() {
  const site = {};
  before(async () => {
    site.server = await serve();
    site.url = site.server.url;
    site.browser = await launch();
  });
  after(async () => {
    await site.browser?.close();
    site.server?.close();
  });
  return site;
}

// ---- one game page -------------------------------------------------------------

// Taps every connection to the page's audio output with an analyser
// (window.__taps), before the page's scripts run.
function tapAudioOutput() {
  window.__taps = [];
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (dest, ...rest) {
    if (dest instanceof AudioDestinationNode) {
      const ctx = dest.context;
      if (!ctx.__tap) {
        ctx.__tap = ctx.createAnalyser();
        ctx.__tap.fftSize = 2048;
        window.__taps.push(ctx.__tap);
      }
      connect.call(this, ctx.__tap);
    }
    return connect.call(this, dest, ...rest);
  };
}

export class GamePage {
  constructor(page, url) {
    this.page = page;
    this.url = url;
    this.log = [];     // every console line
    this.errors = [];  // console errors and uncaught exceptions
    page.on('console', (m) => {
      this.log.push(`${m.type()}: ${m.text()}`);
      if (m.type() === 'error') this.errors.push(m.text());
    });
    page.on('pageerror', (e) => this.errors.push(String(e)));
  }

  // A new tab on the game at the viewport given, loaded and drawing.
  static async open(browser, url, viewport = { width: 960, height: 640 }) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument(tapAudioOutput);
    const game = new GamePage(page, url);
    await game.load();
    return game;
  }

  async load(reload = false) {
    await this.page.bringToFront();  // a hidden tab gets no frames
    if (reload) await this.page.reload({ waitUntil: 'load' });
    else await this.page.goto(this.url, { waitUntil: 'load' });
    await this.running();
  }

  // Waits until main has run, the browser is calling frames and the data
  // fetched after the first frame has all arrived.
  async running() {
    const running = await until(() => this.js(() => window.Module && Module.calledRun &&
                                               window.Browser && Browser.mainLoop.currentFrameNumber > 10 &&
                                               (!Module.driverDataProgress ||
                                                Module.driverDataProgress()[0] >= Module.driverDataProgress()[1])),
                                60000);
    if (!running) throw new Error('the game did not start:\n' + this.log.join('\n'));
  }

  // Runs fn(...args) in the page and returns its (awaited) value. Unlike
  // page.evaluate, this is no user gesture: the page's audio and popup rules
  // see only the test's real input.
  async js(fn, ...args) {
    if (!this.cdp) this.cdp = await this.page.createCDPSession();
    const r = await this.cdp.send('Runtime.evaluate', {
      expression: `(${fn.toString()})(...${JSON.stringify(args)})`,
      awaitPromise: true, returnByValue: true, userGesture: false,
    });
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description || r.exceptionDetails.text);
    return r.result.value;
  }

  reload() { return this.load(true); }

  // Where canvas point (cx, cy) is on the page: the game is letterboxed,
  // centred at a uniform scale inside the canvas, which fills the page.
  async layout() {
    return this.js(() => {
      const r = Module.canvas.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height,
               bufferW: Module.canvas.width, bufferH: Module.canvas.height,
               ratio: window.devicePixelRatio };
    });
  }
  async toPage(cx, cy) {
    const l = await this.layout();
    const s = Math.min(l.width / CANVAS_W, l.height / CANVAS_H);
    return { x: l.left + (l.width - CANVAS_W * s) / 2 + cx * s,
             y: l.top + (l.height - CANVAS_H * s) / 2 + cy * s, scale: s };
  }

  async click(cx, cy) {
    const p = await this.toPage(cx, cy);
    await this.page.mouse.click(p.x, p.y);
  }
  async hold(cx, cy, ms) {
    const p = await this.toPage(cx, cy);
    await this.page.mouse.move(p.x, p.y);
    await this.page.mouse.down();
    await sleep(ms);
    await this.page.mouse.up();
  }

  // The page as the player sees it: RGB pixels of a screenshot, in CSS
  // pixels of the viewport, read back through the browser's own decoder.
  async shot(file) {
    const png = await this.page.screenshot({ type: 'png' });
    if (file) {
      mkdirSync(shotDir, { recursive: true });
      writeFileSync(path.join(shotDir, file), png);
    }
    const l = await this.layout();
    const px = await this.js(async (b64, w, h) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = new OffscreenCanvas(w, h);
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0, w, h);
      return Array.from(ctx.getImageData(0, 0, w, h).data);
    }, Buffer.from(png).toString('base64'), Math.round(l.width), Math.round(l.height));
    return new Shot(px, Math.round(l.width), Math.round(l.height), this);
  }

  // Hides the page by bringing another tab to the front, as a player
  // switching tabs does: the game gets its suspend event (and saves) at once.
  async hide() {
    if (!this.other) this.other = await this.page.browser().newPage();
    await this.other.bringToFront();
    if (!await until(() => this.js(() => document.visibilityState === 'hidden')))
      throw new Error('the page did not go to the background');
  }

  // Hides the page, reads the record the game saved then, and shows it again.
  async savedWhenHidden() {
    await this.show();
    await this.hide();
    const saved = await until(() => this.record());
    await this.show();
    return saved;
  }
  async show() {
    await this.page.bringToFront();
    if (!await until(() => this.js(() => document.visibilityState === 'visible')))
      throw new Error('the page did not come to the front');
  }

  // The page's notice that another tab took the saves over: its text while
  // shown, else null.
  async takenNotice() {
    return this.js(() => {
      const note = document.getElementById('taken');
      return note && !note.hidden && note.offsetHeight > 0 ? note.textContent.replace(/\s+/g, ' ').trim() : null;
    });
  }

  // The page's notice that this browser keeps no saves: its text while
  // shown, else null.
  async storageNotice() {
    return this.js(() => {
      const note = document.getElementById('nostore');
      return note && !note.hidden && note.offsetHeight > 0 ? note.textContent.replace(/\s+/g, ' ').trim() : null;
    });
  }

  // The saved record, once the copy to IndexedDB has settled.
  async record() {
    const bytes = await this.js((file) => {
      try {
        return Array.from(FS.readFile(file));
      } catch (e) {
        return null;
      }
    }, `${DOC_DIR}/state.dat`);
    return bytes ? new Record(Buffer.from(bytes)) : null;
  }

  // Replaces the saved record in the page's store and loads the page again
  // with it, as a game saved earlier. The game's own saves on the way out
  // (suspend, window closed) would replace it: they no longer reach the store.
  async loadRecord(record) {
    await this.js(async (dir, bytes) => {
      FS.mkdirTree(dir);
      FS.writeFile(dir + '/state.dat', new Uint8Array(bytes));
      Module.driverSyncDocuments(dir + '/state.dat');  // stored as the game's own saves are
      Module.driverSyncDocuments = () => {};
    }, DOC_DIR, Array.from(record.bytes));
    await this.reload();
  }

  // Loudness (RMS) of the page's audio output over ms milliseconds; 0 when
  // no audio output exists or it is not running.
  async loudness(ms = 500) {
    return this.js(async (ms) => {
      let peak = 0;
      const end = performance.now() + ms;
      while (performance.now() < end) {
        for (const tap of window.__taps) {
          if (tap.context.state !== 'running') continue;
          const buf = new Float32Array(tap.fftSize);
          tap.getFloatTimeDomainData(buf);
          let sum = 0;
          for (const v of buf) sum += v * v;
          peak = Math.max(peak, Math.sqrt(sum / buf.length));
        }
        await new Promise((r) => setTimeout(r, 20));
      }
      return peak;
    }, ms);
  }

  async audioStates() {
    return this.js(() => window.__taps.map((t) => t.context.state));
  }
}

// ---- pixels -----------------------------------------------------------------------

// Share of pixels in the page rectangle (canvas units) that are the bright
// slime green of the title, the "PLAY" button and the link.
export async function greenShare(game, shot, x0, y0, x1, y1) {
  const a = await game.toPage(x0, y0), b = await game.toPage(x1, y1);
  let green = 0, all = 0;
  for (let y = a.y; y < b.y; y += 2)
    for (let x = a.x; x < b.x; x += 2) {
      const [r, g, bl] = shot.at(x, y);
      green += g > 140 && g > r + 40 && g > bl + 40;
      all++;
    }
  return green / all;
}

export class Shot {
  constructor(px, w, h, game) {
    Object.assign(this, { px, w, h, game });
  }
  at(x, y) {
    const i = (Math.round(y) * this.w + Math.round(x)) * 4;
    return [this.px[i], this.px[i + 1], this.px[i + 2]];
  }
  // Mean colour of a square of side n at page point (x, y).
  mean(x, y, n) {
    const sum = [0, 0, 0];
    for (let j = 0; j < n; j++)
      for (let i = 0; i < n; i++) {
        const c = this.at(x + i, y + j);
        for (let k = 0; k < 3; k++) sum[k] += c[k];
      }
    return sum.map((v) => v / (n * n));
  }
}

export function brightness(rgb) {
  return (rgb[0] + rgb[1] + rgb[2]) / 3;
}

// ---- the saved record ----------------------------------------------------------------

export class Record {
  constructor(bytes) {
    this.bytes = bytes;
  }
  static quiet(state) {
    // A game in progress that no wave disturbs: nothing spawns for a minute.
    const r = new Record(Buffer.alloc(RECORD_SIZE));
    r.bytes.writeInt32LE(1, 0);
    r.bytes.writeInt32LE(state, 4);
    r.bytes.writeFloatLE(100, LEVEL + 20);      // spray charge
    r.bytes.writeInt32LE(1, LEVEL + 28);        // ticks
    r.bytes.writeInt32LE(3600, LEVEL + 11324);  // wave timer
    return r;
  }
  // A paused quiet game with one big, slow blob in slot 0.
  static pausedWithBlob(score, x, y) {
    const r = Record.quiet(STATE.PAUSE);
    r.score = score;
    r.putBlob(0, x, y, 40, 0.01);
    return r;
  }
  get state() { return this.bytes.readInt32LE(4); }
  get score() { return this.bytes.readInt32LE(LEVEL + 4); }
  set score(v) { this.bytes.writeInt32LE(v, LEVEL + 4); }
  get best() { return this.bytes.readInt32LE(LEVEL + 8); }
  set best(v) { this.bytes.writeInt32LE(v, LEVEL + 8); }
  get ticks() { return this.bytes.readInt32LE(LEVEL + 28); }
  level() { return this.bytes.subarray(LEVEL, LEVEL + 11332); }
  blobActive(i) { return this.bytes.readInt32LE(LEVEL + BLOB + i * BLOB_SIZE) === 1; }
  activeBlobs() {
    let n = 0;
    for (let i = 0; i < BLOB_MAX; i++) n += this.blobActive(i);
    return n;
  }
  putBlob(slot, x, y, size, speed) {
    const o = LEVEL + BLOB + slot * BLOB_SIZE;
    this.bytes.fill(0, o, o + BLOB_SIZE);
    this.bytes.writeInt32LE(1, o);
    this.bytes.writeFloatLE(x, o + 4);
    this.bytes.writeFloatLE(y, o + 8);
    this.bytes.writeFloatLE(size, o + 12);
    this.bytes.writeFloatLE(size, o + 16);
    this.bytes.writeFloatLE(speed, o + 28);
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls fn until it returns a truthy value; that value, or null after ms.
export async function until(fn, ms = 10000, every = 100) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) return null;
    await sleep(every);
  }
}
