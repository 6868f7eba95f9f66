// The page around the game: the canvas follows window resizes and the
// device pixel ratio with the game letterboxed in it, and clicks still land
// on the right canvas points, the title going on beside the game; at 16:9,
// 16:10, 19.5:9 and 9:16 no black bar shows in the menu or in play; a
// picture missing from the site is said on the canvas; at a
// phone-sized viewport a finger does what the mouse does, without the page
// scrolling or zooming; a browser that cannot store saves (none at all, or
// full) says so once, on the page, and the game goes on; a damaged save's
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
    // The 600 x 400 game in the middle, the menu's title picture going on
    // beside it to the page's edges: no black bar.
    const left = await game.toPage(0, 0);
    assert.ok(Math.abs(left.x - (1000 - CANVAS_W * 400 / CANVAS_H) / 2) < 1);
    for (const x of [5, left.x - 30, 1000 - 5, 1000 - left.x + 30])
      assert.ok(brightness(shot.mean(x - 5, 200, 10)) > 15, `a black bar at x ${x}`);
    assert.ok(brightness(shot.mean(left.x + 20, 200, 10)) > 15, 'no game inside the page');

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

// The first black column or row of a shot (every sampled pixel of it near
// black), or null.
function blackLine(shot) {
  const dark = (x, y) => brightness(shot.at(x, y)) < 10;
  for (let x = 0; x < shot.w; x += 2) {
    let all = true;
    for (let y = 0; y < shot.h && all; y += 3) all = dark(x, y);
    if (all) return `column ${x}`;
  }
  for (let y = 0; y < shot.h; y += 2) {
    let all = true;
    for (let x = 0; x < shot.w && all; x += 3) all = dark(x, y);
    if (all) return `row ${y}`;
  }
  return null;
}

test('at 16:9, 16:10, 19.5:9 and 9:16 the menu and play fill the page with no black bar', async () => {
  const shapes = [{ width: 960, height: 540 }, { width: 960, height: 600 }, { width: 1040, height: 480 },
                  { width: 450, height: 800 }];
  const game = await GamePage.open(site.browser, site.url, shapes[0]);
  try {
    const fits = async (shape) => {
      await game.page.setViewport(shape);
      assert.ok(await until(async () => {
        const l = await game.layout();
        return l.bufferW === shape.width && l.bufferH === shape.height;
      }), `the canvas did not follow the page to ${shape.width} x ${shape.height}`);
      await sleep(300);  // a few frames at the new size
    };
    for (const shape of shapes) {
      await fits(shape);
      assert.equal(blackLine(await game.shot()), null, `the menu at ${shape.width} x ${shape.height}`);
    }
    await game.click(420, 260);  // right of the board: a new game
    for (const shape of shapes) {
      await fits(shape);
      const shot = await game.shot(`web-play-${shape.width}x${shape.height}.png`);
      const bar = await game.toPage(240, 310);
      assert.ok(shot.at(bar.x, bar.y)[1] > 200, 'no game in play');
      assert.equal(blackLine(shot), null, `play at ${shape.width} x ${shape.height}`);
    }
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

// The page without the storage named (as some private windows are); with
// full, a localStorage that is full (every write refused for its quota).
async function pageWithout(stores, full = false) {
  const page = await site.browser.newPage();
  await page.evaluateOnNewDocument((stores, full) => {
    for (const name of stores) Object.defineProperty(window, name, { value: undefined });
    if (full) {
      Storage.prototype.setItem = function() {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    }
  }, stores, full);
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
    assert.equal(await idbOnly.storageNotice(), null, 'a page that keeps its saves says nothing');
    assert.deepEqual(idbOnly.errors, []);
  } finally {
    await idbOnly.page.close();
  }

  // No storage at all, and a storage that is full: the page says so, on
  // the page, and the game plays on with its saves in memory.
  for (const full of [false, true]) {
    const game = await pageWithout(full ? ['indexedDB'] : ['indexedDB', 'localStorage'], full);
    try {
      await game.load();
      await game.click(400, 200);
      await sleep(300);
      const saved = await game.savedWhenHidden();  // kept in memory for this page
      assert.equal(saved.state, STATE.PAUSE);
      const notes = game.log.filter((l) => l.includes('Saves cannot be stored'));
      assert.equal(notes.length, 1, game.log.join('\n'));
      assert.match(await game.storageNotice() || '', /cannot keep your saves/, 'nothing said on the page');
      const shot = await game.shot(full ? 'web-storage-full.png' : 'web-no-storage.png');
      const note = await game.js(() => document.getElementById('nostore').getBoundingClientRect().toJSON());
      assert.ok(note.height > 10 && note.bottom <= (await game.layout()).height + 1, 'the notice is off the page');
      assert.ok(shot, 'no screenshot');
      assert.deepEqual(game.errors, []);
    } finally {
      await game.page.close();
    }
  }
});

// The kept copies of damaged records, each as an array of its bytes or null.
const KEPT = ['state.dat.unreadable', 'state.dat.unreadable.2', 'state.dat.unreadable.3'];

// Whether the canvas shows the notice line of the saves: a dark strip along
// its bottom with light text in it.
async function savesNoticeShown(game) {
  const shot = await game.shot();
  const o = await game.toPage(0, 0);
  let dark = 0, light = 0, n = 0;
  for (let cx = 4; cx < 476; cx += 4)
    for (let cy = 300; cy < 319; cy += 3, n++) {
      const b = brightness(shot.at(o.x + cx * o.scale, o.y + cy * o.scale));
      dark += b < 12;
      light += b > 160;
    }
  return dark > n / 4 && light > 10;
}
function keptCopies(game) {
  return game.js((dir, names) => names.map((name) => {
    try {
      return Array.from(FS.readFile(dir + '/' + name));
    } catch (e) {
      return null;
    }
  }), DOC_DIR, KEPT);
}

test('a damaged, foreign or impossible stored record starts in the menu, says so, and its kept copy outlives the page', async () => {
  const absurd = Record.pausedWithBlob(1107296280, 200, 100);  // a score no game reaches
  const damaged = [Buffer.from('not a saved game'), Buffer.alloc(11640, 0xff), absurd.bytes];
  const game = await GamePage.open(site.browser, site.url);
  try {
    for (const bytes of damaged) {
      await game.loadRecord(new Record(bytes));
      await sleep(300);
      // the menu says the save was set aside, until a round is played
      assert.ok(await until(() => savesNoticeShown(game)), `no notice after ${bytes.length} stored bytes (${bytes[0]})`);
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

// The site's page with its own index.js replaced by script: data names
// changed there are never fetched as they were. The site's worker is
// bypassed, since it would fetch past the interception.
async function pageWithScript(script) {
  const page = await site.browser.newPage();
  await page.setBypassServiceWorker(true);
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (new URL(r.url()).pathname === '/index.js') r.respond({ contentType: 'text/javascript', body: script });
    else r.continue();
  });
  return { page, game: new GamePage(page, site.url) };
}

// On a slow link the saves are taken before the program has arrived: they
// come back whole once it has, and the game's output goes to the console,
// never into a save.
test('a kept copy read while the program is still on its way comes back whole', async () => {
  const page = await site.browser.newPage();
  await page.evaluateOnNewDocument((key) => {
    Object.defineProperty(window, 'indexedDB', { value: undefined });
    localStorage.setItem(key, btoa('kept bytes'));
  }, 'tuv-document:' + DOC_DIR + '/' + KEPT[0]);
  await page.setBypassServiceWorker(true);  // the earlier pages' worker would answer unseen
  await page.setRequestInterception(true);
  page.on('request', async (r) => {
    if (r.url().endsWith('/index.wasm')) await sleep(1500);
    r.continue();
  });
  const game = new GamePage(page, site.url);
  try {
    await game.load();
    const kept = await game.js((path) => new TextDecoder().decode(FS.readFile(path)), DOC_DIR + '/' + KEPT[0]);
    assert.equal(kept, 'kept bytes');
    assert.ok(game.log.some((l) => l.includes('SDL Runtime Version')), 'the game printed nothing to the console');
  } finally {
    await page.close();
  }
});

test('a site whose data package lacks the catalogue says why on the page', async () => {
  const script = readFileSync(path.join(siteDir, 'index.js'), 'utf8');
  const altered = script.replace(/\["data\.json",/g, '["data.json.gone",');
  assert.notEqual(altered, script, 'the catalogue is not in the data package');
  const { page, game } = await pageWithScript(altered);
  try {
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

// A site whose data lacks a picture the screens need: the canvas
// says which file and to reinstall (a dark red strip across its middle), and
// no round starts whose blobs cannot be seen.
test('a site whose data lacks a picture says so on the canvas and starts no round', async () => {
  const script = readFileSync(path.join(siteDir, 'index.js'), 'utf8');
  for (const [file, click] of [['title.png', false], ['sprites.png', true]]) {
    const altered = script.split(`["${file}",`).join(`["${file}.gone",`);
    assert.notEqual(altered, script, `${file} is not in the site's data`);
    const { page, game } = await pageWithScript(altered);
    try {
      await game.load();
      if (click) await game.click(420, 260);  // asks for a round
      const strip = await until(async () => {
        const shot = await game.shot();
        let red = 0, n = 0;
        const o = await game.toPage(0, 0);
        for (let cx = 100; cx < 380; cx += 8, n++) {
          const [r, g, b] = shot.at(o.x + cx * o.scale, o.y + 137 * o.scale);
          red += r > 0x20 && r < 0x40 && g < 0x20 && b < 0x20;
        }
        return red > n * 3 / 4;
      });
      assert.ok(strip, `${file}: nothing said on the canvas`);
      assert.ok(game.log.some((l) => l.includes(`/Resources/${file}`)), `${file}: the console does not name it`);
      assert.equal((await game.savedWhenHidden()).state, STATE.MENU, `${file}: a round started`);
    } finally {
      await page.close();
    }
  }
});
