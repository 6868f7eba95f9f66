// Two tabs of the game share the browser's store for the page. The tab the
// player uses holds the saves; the tab it took them from keeps its game on
// screen but stores nothing more, says so on the page, and its reload link
// brings back what the other tab saved.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { siteForTests, GamePage, Record, STATE, sleep, until } from './support.mjs';

const site = siteForTests();

const notice = (game) => until(() => game.takenNotice());

// A game tab at url; without Web Locks (as on a page not served securely)
// when locks is false.
async function openTab(url, locks) {
  const page = await site.browser.newPage();
  await page.setViewport({ width: 960, height: 640 });
  if (!locks) await page.evaluateOnNewDocument(() => {
    Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });
  });
  const game = new GamePage(page, url);
  await game.load();
  return game;
}

// Each way on its own origin, so each starts from an empty store.
for (const [way, locks, host] of [['Web Locks', true, '127.0.0.1'], ['a mark in localStorage', false, 'localhost']]) {
  test(`with ${way}: the tab in use keeps its game and best score; the tab left behind says so and saves nothing`,
       async () => {
    const url = site.url.replace('127.0.0.1', host);
    const a = await openTab(url, locks);  // left on the menu
    const b = await openTab(url, locks);
    try {
      assert.equal(await b.js(() => !!navigator.locks), locks);
      assert.equal(await b.takenNotice(), null);
      // B plays a game with best 32 and saves it paused.
      const game = Record.pausedWithBlob(32, 120, 230);
      game.best = 32;
      await b.loadRecord(game);
      await b.click(240, 160);  // resumes
      await sleep(500);
      const played = await b.savedWhenHidden();
      assert.equal(played.state, STATE.PAUSE);
      assert.equal(played.best, 32);
      assert.ok(played.ticks > 1, 'B did not play');

      // A comes back: it says the game goes on elsewhere and takes nothing back,
      // though the player starts a game there and leaves the tab.
      await a.show();
      const text = await notice(a);
      assert.match(text || '', /goes on in another tab/, 'no notice in the tab left behind');
      await a.click(400, 200);
      await sleep(300);
      await a.hide();  // the game pauses and would save here
      await a.show();

      // Its reload link starts A again from the store: B's game, B's best.
      const link = await a.js(() => {
        const r = document.getElementById('reload').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      await Promise.all([a.page.waitForNavigation({ waitUntil: 'load' }), a.page.mouse.click(link.x, link.y)]);
      await a.running();
      const stored = await a.record();
      assert.deepEqual([stored.state, stored.score, stored.best, stored.ticks],
                       [STATE.PAUSE, 32, 32, played.ticks], 'A stored over B\'s game');
      assert.equal(await a.takenNotice(), null);

      // Now B is the tab left behind.
      await b.show();
      assert.match(await notice(b) || '', /goes on in another tab/);
      assert.deepEqual([...a.errors, ...b.errors], []);
    } finally {
      await a.page.close();
      await b.page.close();
    }
  });
}
