// The site's data in two parts: the Menu is drawn from the first part while
// the play pictures are still on their way, a click on PLAY then waits for
// them and starts the game, and nothing is reported missing. A page whose
// program or first data part is missing or broken says why, and the reason
// stays. Once visited, the site opens with no network, and a new build
// replaces the kept one at the next visit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { siteForTests, serve, siteDir, sourceDir, GamePage, STATE, until, greenShare } from './support.mjs';

const site = siteForTests();

// A game page on a 10 Mbit/s link with 40 ms of latency whose requests go
// through answer(request, path): true when it has dealt with the request.
async function openThrough(answer) {
  const page = await site.browser.newPage();
  await page.setViewport({ width: 960, height: 640 });
  const game = new GamePage(page, site.url);
  await page.setBypassServiceWorker(true);  // every request as the test answers it
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
                 { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (!answer(r, new URL(r.url()).pathname)) r.continue();
  });
  await page.bringToFront();
  await page.goto(site.url, { waitUntil: 'load' });
  return game;
}

const framesAfter = (game, n) => until(() => game.js((n) => window.Browser && Browser.mainLoop.currentFrameNumber > n, n),
                                       60000);

test('the Menu shows while the play pictures download; PLAY clicked then starts the game once they are there',
     async () => {
  const held = [];
  const game = await openThrough((r, p) => {
    if (p !== '/data/sprites.png' && p !== '/data/bg.png') return false;
    held.push(r);
    return true;
  });
  try {
    assert.ok(await framesAfter(game, 10), 'the game did not start:\n' + game.log.join('\n'));
    assert.ok(await until(() => held.length === 2), 'the play pictures were not asked for');
    assert.equal(await game.js(() => Module.driverDataPending('/Resources/sprites.png')), 1);
    const menu = await game.shot('web-data-menu.png');
    assert.ok(await greenShare(game, menu, 30, 60, 280, 110) > 0.2, 'no title drawn');
    assert.ok(await greenShare(game, menu, 340, 100, 450, 200) > 0.3, 'no "PLAY" button drawn');

    await game.click(394, 150);  // the "PLAY" button, before the pictures are there
    const frame = await game.js(() => Browser.mainLoop.currentFrameNumber);
    await framesAfter(game, frame + 10);
    // still the Menu, across it the strip saying the game is coming
    const waiting = await game.shot('web-data-starting.png');
    assert.ok(await greenShare(game, waiting, 340, 100, 450, 145) > 0.3, 'the Menu is gone');
    assert.ok(await greenShare(game, waiting, 0, 150, 480, 170) < 0.05, 'no strip saying the game is coming');

    held.forEach((r) => r.continue());
    assert.ok(await until(() => game.js(() => Module.driverDataProgress()[0] >= Module.driverDataProgress()[1]),
                          60000), 'the data never all arrived');
    await framesAfter(game, (await game.js(() => Browser.mainLoop.currentFrameNumber)) + 10);
    const saved = await game.savedWhenHidden();
    assert.equal(saved.state, STATE.PAUSE, 'the click did not lead to play');
    assert.equal(saved.activeBlobs() >= 20, true);
    assert.deepEqual(game.errors, []);
    assert.deepEqual(game.log.filter((l) => /unable to|missing|cannot/i.test(l)), []);
  } finally {
    await game.page.close();
  }
});

test('a missing or broken part of the site says why on the page, and the reason stays', async () => {
  const firstSize = await (await fetch(site.url + 'index.data')).arrayBuffer();
  const cases = [
    ['index.data missing', '/index.data', { status: 404, body: 'gone' }, /index\.data is missing/],
    ['index.data cut short', '/index.data',
     { status: 200, contentType: 'application/octet-stream', body: Buffer.from(firstSize).subarray(0, 1000) },
     /index\.data is cut short \(1000 of \d+ bytes\)/],
    ['index.wasm missing', '/index.wasm', { status: 404, body: 'gone' }, /: index\.wasm is missing/],
    ['index.wasm broken', '/index.wasm', { status: 200, contentType: 'application/wasm', body: 'not a program' },
     /: index\.wasm is broken/],
  ];
  for (const [what, file, response, reason] of cases) {
    const game = await openThrough((r, p) => {
      if (p !== file) return false;
      r.respond(response);
      return true;
    });
    try {
      const status = () => game.js(() => {
        const s = document.getElementById('status');
        return s.style.display !== 'none' ? s.textContent : null;
      });
      const shown = await until(async () => /cannot start/.test(await status() || '') && status(), 30000);
      assert.ok(shown, `${what}: nothing said on the page:\n` + game.log.join('\n'));
      assert.match(shown, /^GLORPS cannot start: /, what);
      assert.match(shown, reason, what);
      // the runtime's later status updates (main never runs) leave it be
      await game.js(() => new Promise((r) => setTimeout(r, 0)));
      assert.equal(await status(), shown, `${what}: the reason went away`);
      // and it is on the screen: light text on the black page
      const box = await game.js(() => {
        const b = document.getElementById('status').getBoundingClientRect();
        return { x: b.left, y: b.top, w: b.width, h: b.height };
      });
      const shot = await game.shot(`web-start-${file.slice(1)}-${response.status}.png`);
      let lit = 0;
      for (let y = box.y; y < box.y + box.h; y += 2)
        for (let x = box.x; x < box.x + box.w; x += 2) lit += Math.max(...shot.at(x, y)) > 100;
      assert.ok(lit > 20, `${what}: the reason is not on the screen`);
    } finally {
      await game.page.close();
    }
  }
});

test('after one visit the game opens with no network, with its saves; a new build is taken at the next visit',
     async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'glorps-site-'));
  cpSync(siteDir, dir, { recursive: true });
  let server = await serve(dir);
  const game = await GamePage.open(site.browser, server.url);
  const kept = () => game.js(() => navigator.serviceWorker.controller &&
                                   caches.keys().then((k) => k.filter((n) => n.startsWith('tuv-site:'))));
  try {
    assert.ok(await until(async () => (await kept())?.length === 1, 60000), 'the site was never kept');
    await game.click(394, 150);  // the "PLAY" button
    const saved = await game.savedWhenHidden();
    assert.equal(saved.state, STATE.PAUSE);

    await server.close();
    await game.reload();  // no server at all
    const back = await game.record();
    assert.deepEqual(back.level(), saved.level(), 'the saved game did not come back');
    await game.click(240, 160);  // resumes: it plays
    await framesAfter(game, (await game.js(() => Browser.mainLoop.currentFrameNumber)) + 30);
    assert.ok(await until(async () => (await game.savedWhenHidden()).ticks > saved.ticks), 'the game does not run');

    // a new build: another page, so another version of the worker
    const html = readFileSync(path.join(dir, 'index.html'), 'utf8');
    writeFileSync(path.join(dir, 'index.html'), html.replace('<head>', '<head><meta name="build" content="next">'));
    execFileSync('python3', [path.join(sourceDir, 'cmake/TuvcodeWebOffline.py'), '--site', dir, '--worker',
                             path.join(sourceDir, 'tuvcode/tuv_driver-web-sw.js'), '--name', 'GLORPS',
                             '--icon', 'favicon.png']);
    server = await serve(dir, server.port);
    await game.reload();
    assert.equal(await game.js(() => document.querySelector('meta[name=build]')?.content), 'next');
    assert.deepEqual(game.errors, []);
  } finally {
    await game.page.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
