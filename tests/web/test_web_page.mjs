// The page around the game: the canvas follows window resizes and the
// device pixel ratio with the game letterboxed in it, and clicks still land
// on the right canvas points; at a phone-sized viewport a finger does what
// the mouse does, without the page scrolling or zooming; a browser that
// cannot store saves says so once and the game goes on; a damaged save's
// kept copy outlives the page; a site without its catalogue says why.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { siteForTests, GamePage, Record, STATE, DOC_DIR, siteDir, CANVAS_W, CANVAS_H, brightness, sleep, until } from './support.mjs';

const site = siteForTests();

test('a resized window keeps the game letterboxed and sharp, and clicks land on canvas points', async () => {
  const game = await GamePage.open(site.browser, site.url, { width: 800, height: 600 });
  try {
    // Wider than the game, at twice the pixel density.
    await game.page.setViewport({ width: 1000, height: 400, deviceScaleFactor: 2 });
    const layout = await until(async () => {
      const l = await game.layout();
      return l.bufferW === 2000 && l.bufferH === 800 ? l : null;
    });
    assert.ok(layout, 'the canvas did not follow the page: ' + JSON.stringify(await game.layout()));
    await sleep(300);
    const shot = await game.shot();
    // Bars left and right of the 600 x 400 game, the menu's title inside.
    const left = await game.toPage(0, 0);
    assert.ok(Math.abs(left.x - (1000 - CANVAS_W * 400 / CANVAS_H) / 2) < 1);
    for (const x of [20, left.x - 30, 1000 - 20, 1000 - left.x + 30])
      assert.ok(brightness(shot.mean(x - 5, 200, 10)) < 8, `no black bar at x ${x}`);
    assert.ok(brightness(shot.mean(left.x + 20, 200, 10)) > 15, 'no game inside the bars');

    // A click in the column away from the link starts nothing; one right of
    // the column starts a game: both only where the canvas points say.
    await game.click(300, 300);
    await sleep(300);
    await game.click(320, 300);
    await sleep(300);
    const saved = await game.savedWhenHidden();
    assert.equal(saved.state, STATE.PAUSE, 'the click beside the column started no game');
    assert.deepEqual(game.errors, []);
  } finally {
    await game.page.close();
  }
});

test('at a phone-sized viewport a finger taps to resume and a held touch sprays a blob away', async () => {
  const phone = { width: 740, height: 360, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
  const game = await GamePage.open(site.browser, site.url, phone);
  try {
    const bx = 120, by = 230;
    await game.loadRecord(Record.pausedWithBlob(2, bx, by));
    await sleep(300);
    const tap = await game.toPage(240, 160);
    await game.page.touchscreen.tap(tap.x, tap.y);  // resumes
    await sleep(300);
    const p = await game.toPage(bx, by);
    await game.page.touchscreen.touchStart(p.x, p.y);
    await sleep(200);
    await game.page.touchscreen.touchMove(p.x + 4, p.y + 2);  // a finger never holds still
    await sleep(300);
    await game.page.touchscreen.touchEnd();
    await sleep(500);
    await game.shot('web-phone.png');
    const page = await game.js(() => ({ scrollX: window.scrollX, scrollY: window.scrollY,
                                        zoom: window.visualViewport.scale }));
    assert.deepEqual(page, { scrollX: 0, scrollY: 0, zoom: 1 });
    const sprayed = await game.savedWhenHidden();
    assert.equal(sprayed.score, 3);
    assert.equal(sprayed.blobActive(0), false);
    assert.deepEqual(game.errors, []);
  } finally {
    await game.page.close();
  }
});

// The page without the storage named (as some private windows are).
async function pageWithout(stores) {
  const page = await site.browser.newPage();
  await page.evaluateOnNewDocument((stores) => {
    for (const name of stores) Object.defineProperty(window, name, { value: undefined });
  }, stores);
  return new GamePage(page, site.url);
}

test('without IndexedDB saves are still kept; without any storage the page says so once and the game plays', async () => {
  const idbOnly = await pageWithout(['indexedDB']);
  try {
    await idbOnly.load();
    await idbOnly.click(400, 200);
    await sleep(300);
    await idbOnly.page.reload({ waitUntil: 'load' });
    await idbOnly.running();
    assert.equal((await idbOnly.savedWhenHidden()).state, STATE.PAUSE, 'the game was not kept');
    assert.deepEqual(idbOnly.errors, []);
  } finally {
    await idbOnly.page.close();
  }

  const game = await pageWithout(['indexedDB', 'localStorage']);
  try {
    await game.load();
    await game.click(400, 200);
    await sleep(300);
    const saved = await game.savedWhenHidden();  // kept in memory for this page
    assert.equal(saved.state, STATE.PAUSE);
    const notes = game.log.filter((l) => l.includes('Saves cannot be stored'));
    assert.equal(notes.length, 1, game.log.join('\n'));
    assert.deepEqual(game.errors, []);
  } finally {
    await game.page.close();
  }
});

// The kept copies of damaged records, each as an array of its bytes or null.
const KEPT = ['state.dat.unreadable', 'state.dat.unreadable.2'];
function keptCopies(game) {
  return game.js((dir, names) => names.map((name) => {
    try {
      return Array.from(FS.readFile(dir + '/' + name));
    } catch (e) {
      return null;
    }
  }), DOC_DIR, KEPT);
}

test('a damaged or foreign stored record starts in the menu, and its kept copy outlives the page', async () => {
  const damaged = [Buffer.from('not a saved game'), Buffer.alloc(11640, 0xff)];
  const game = await GamePage.open(site.browser, site.url);
  try {
    for (const bytes of damaged) {
      await game.loadRecord(new Record(bytes));
      await sleep(300);
      const saved = await game.savedWhenHidden();
      assert.equal(saved.state, STATE.MENU, `after ${bytes.length} stored bytes`);
    }
    assert.deepEqual(game.errors, []);
  } finally {
    await game.page.close();
  }
  // Reopened with only one of the two stores, each still gives both copies.
  const expected = damaged.map((b) => Array.from(b));
  for (const only of [['localStorage'], ['indexedDB']]) {
    const reopened = await pageWithout(only);
    try {
      await reopened.load();
      assert.deepEqual(await keptCopies(reopened), expected, `kept copies with no ${only}`);
    } finally {
      await reopened.page.close();
    }
  }
});

test('a site whose data package lacks the catalogue says why on the page', async () => {
  const script = readFileSync(path.join(siteDir, 'index.js'), 'utf8');
  const altered = script.replace(/\["data\.json",/g, '["data.json.gone",');
  assert.notEqual(altered, script, 'the catalogue is not in the data package');
  const page = await site.browser.newPage();
  const game = new GamePage(page, site.url);
  try {
    await page.setBypassServiceWorker(true);  // the site's worker would fetch past the interception
    await page.setRequestInterception(true);
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/index.js') r.respond({ contentType: 'text/javascript', body: altered });
      else r.continue();
    });
    await page.bringToFront();
    await page.goto(site.url, { waitUntil: 'load' });
    const shown = await until(() => game.js(() => {
      const s = document.getElementById('status');
      return s.style.display !== 'none' && s.textContent.startsWith('GLORPS ') ? s.textContent : null;
    }), 30000);
    assert.ok(shown, 'nothing said on the page:\n' + game.log.join('\n'));
    // the program's last line on stderr, which names what is missing
    const reason = game.log.filter((l) => l.startsWith('warn: ')).pop();
    assert.equal(shown, 'GLORPS cannot go on: ' + reason.slice('warn: '.length));
    assert.match(shown, /catalogue|data\.json/);
  } finally {
    await page.close();
  }
});
