// The game in a real browser: the page loads clean and draws the menu, a
// click starts a game, holding the button sprays a blob away, Escape goes
// back to the menu, a hidden page saves the game paused and a reload brings
// it back exactly, the first click starts the audio, and "More games" opens
// its page through the popup blocker without starting a game.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, GamePage, Record, STATE, sleep, until, greenShare as greenShareOf } from './support.mjs';

let server, browser, game;

before(async () => {
  server = await serve();
  browser = await launch();
  game = await GamePage.open(browser, server.url);
});
after(async () => {
  await browser?.close();
  server?.close();
});

const greenShare = (shot, ...area) => greenShareOf(game, shot, ...area);

test('the page loads without a console error and draws the menu', async () => {
  await sleep(500);
  const shot = await game.shot('web-menu.png');
  assert.ok(await greenShare(shot, 30, 60, 280, 110) > 0.2, 'no title drawn');
  assert.ok(await greenShare(shot, 340, 100, 450, 200) > 0.3, 'no "PLAY" button drawn');
  assert.ok(await greenShare(shot, 80, 198, 225, 230) > 0.3, 'no "More games" link drawn');
  assert.deepEqual(game.errors, []);
  // The popup blocker is on: before any gesture the page cannot open a tab.
  assert.equal(await game.js(() => window.open('about:blank') === null), true);
});

test('the first click starts the audio, and it is audible', async () => {
  // Browsers keep a page's audio suspended until the player's first gesture.
  assert.deepEqual(await game.audioStates(), ['suspended']);
  assert.equal(await game.loudness(300), 0);
  await game.click(153, 300);  // in the menu's column, away from the link: no game starts
  assert.ok(await until(async () => (await game.audioStates())[0] === 'running'), 'audio still suspended');
  const rms = await game.loudness(800);
  assert.ok(rms > 0.01, `the menu music is not heard (RMS ${rms})`);
});

test('"More games" opens its page in a new tab through the popup blocker, and no game starts', async () => {
  const opened = browser.waitForTarget((t) => t.url().includes('games.tuvcode.org'), { timeout: 10000 });
  await game.click(75 + 156 / 2, 195 + 39 / 2);
  const target = await opened;
  (await target.page())?.close();
  const saved = await game.savedWhenHidden();
  assert.equal(saved.state, STATE.MENU);
});

test('a click starts a game with 20 blobs; Control+Q pauses it, and Escape goes back to the menu', async () => {
  await game.click(394, 150);  // the "PLAY" button
  await sleep(300);
  const started = await game.savedWhenHidden();
  assert.equal(started.state, STATE.PAUSE, 'the hidden game did not pause');
  if (started.ticks < 60) assert.equal(started.activeBlobs(), 20);  // waves add more later
  else assert.ok(started.activeBlobs() >= 20);

  await game.page.keyboard.press('Space');  // resumes
  await sleep(300);
  // Control+Q pauses and saves; the page goes on (a tab cannot quit).
  await game.page.keyboard.down('Control');
  await game.page.keyboard.press('KeyQ');
  await game.page.keyboard.up('Control');
  assert.equal((await until(async () => {
    const r = await game.record();
    return r && r.ticks > started.ticks && r;
  })).state, STATE.PAUSE);
  await game.page.keyboard.press('Space');
  await sleep(300);
  await game.page.keyboard.press('Escape');
  await sleep(300);
  assert.equal((await game.savedWhenHidden()).state, STATE.MENU);
});

test('a hidden page saves the game paused; a reload shows it again and a key resumes it', async () => {
  await game.click(400, 200);
  await sleep(800);
  await game.hide();
  const paused = await until(() => game.record());
  assert.equal(paused.state, STATE.PAUSE);
  await game.reload();
  await game.show();
  await sleep(500);
  const shot = await game.shot();
  // Still paused after the reload, and nothing moved meanwhile.
  const again = await game.savedWhenHidden();
  assert.equal(again.state, STATE.PAUSE);
  assert.ok(again.level().equals(paused.level()), 'the game came back changed');
  // The pause notice covers the field: the picture is not the menu's.
  assert.ok(await greenShare(shot, 80, 198, 225, 230) < 0.1, 'the menu is showing');

  await game.page.keyboard.press('Space');
  await sleep(2500);  // blobs come into view
  await game.shot('web-play.png');
  const resumed = await game.savedWhenHidden();
  assert.ok(resumed.ticks > paused.ticks, 'the game did not go on after the key');
});

test('a page reloaded during play, with no time to store, comes back paused', async () => {
  await game.click(400, 200);
  await sleep(800);
  // The suspend save is made as the page goes; its copy to IndexedDB may
  // never finish.
  await game.page.reload({ waitUntil: 'load' });
  await game.running();
  const back = await game.savedWhenHidden();
  assert.equal(back.state, STATE.PAUSE);
  assert.ok(back.ticks > 0 && back.activeBlobs() >= 20, 'not the game that was left');
  await game.page.keyboard.press('Space');
  await sleep(200);
  await game.page.keyboard.press('Escape');
  await sleep(300);
});

test('holding the button over a blob sprays it away and the score rises', async () => {
  const bx = 360, by = 90;
  await game.loadRecord(Record.pausedWithBlob(5, bx, by));
  await sleep(300);
  await game.page.keyboard.press('Space');
  await sleep(200);
  const p = await game.toPage(bx, by);
  const before = await game.shot();
  await game.hold(bx, by, 400);
  await sleep(600);
  const after = await game.shot();
  const sprayed = await game.savedWhenHidden();
  assert.equal(sprayed.score, 6);
  assert.equal(sprayed.blobActive(0), false);
  // The picture changed where the blob was.
  const diff = before.mean(p.x - 10, p.y - 10, 20).map((v, i) => Math.abs(v - after.mean(p.x - 10, p.y - 10, 20)[i]));
  assert.ok(Math.max(...diff) > 20, 'the blob still shows');
  assert.deepEqual(game.errors, []);
});
