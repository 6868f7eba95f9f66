// Control+F in a real browser: the page asks for full screen and the game
// resets its video, in the Menu and again and again in play. No page error,
// the game keeps running and drawing its slime, and the GL objects it makes
// (counted by wrapping the WebGL context's create and delete calls before
// the game starts) do not grow from one reset to the next. Quick presses
// each count: the page ends in the mode the last one asked for.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, GamePage, Record, sleep, until } from './support.mjs';

let server, browser, game;

// Live textures and framebuffers of every WebGL context of the page.
function countGlObjects() {
  window.__gl = { textures: 0, framebuffers: 0 };
  for (const proto of [WebGLRenderingContext.prototype, window.WebGL2RenderingContext?.prototype]) {
    if (!proto) continue;
    const wrap = (make, drop, key) => {
      const create = proto[make], remove = proto[drop];
      proto[make] = function (...a) {
        const o = create.apply(this, a);
        if (o) window.__gl[key]++;
        return o;
      };
      proto[drop] = function (o, ...a) {
        if (o && !o.__deleted) {
          o.__deleted = true;
          window.__gl[key]--;
        }
        return remove.call(this, o, ...a);
      };
    };
    wrap('createTexture', 'deleteTexture', 'textures');
    wrap('createFramebuffer', 'deleteFramebuffer', 'framebuffers');
  }
}

before(async () => {
  server = await serve();
  browser = await launch();
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 640 });
  await page.evaluateOnNewDocument(countGlObjects);
  game = new GamePage(page, server.url);
  await game.load();
});
after(async () => {
  await browser?.close();
  server?.close();
});

async function controlF() {
  await game.page.keyboard.down('Control');
  await game.page.keyboard.press('KeyF');
  await game.page.keyboard.up('Control');
}

// Frames the browser has run so far.
const frames = () => game.js(() => Browser.mainLoop.currentFrameNumber);

// Presses Control+F and waits until the reset is done and frames run on.
async function resetVideo() {
  const resets = game.log.filter((l) => l.includes('init_video:')).length;
  await controlF();
  assert.ok(await until(() => game.log.filter((l) => l.includes('init_video:')).length > resets),
            'no video reset:\n' + game.log.slice(-20).join('\n'));
  const n = await frames();
  assert.ok(await until(async () => (await frames()) > n + 20), 'the game stopped running');
  assert.deepEqual(game.errors, []);
}

const glObjects = () => game.js(() => ({ ...window.__gl }));

test('Control+F in the Menu leaves the game running without an error', async () => {
  await sleep(500);
  await resetVideo();
  await resetVideo();  // and back
});

test('Control+F three times in play: the slime is drawn each time and GL objects do not grow', async () => {
  const bx = 360, by = 90;
  await game.loadRecord(Record.pausedWithBlob(5, bx, by));
  await sleep(300);
  await game.page.keyboard.press('Space');  // play on; the blob is slow enough to stay put
  await sleep(300);
  const spot = async (shot) => {
    const p = await game.toPage(bx, by);
    return shot.mean(p.x - 8, p.y - 8, 16);
  };
  // The slime is green; the ground is brown (its red above its green).
  const green = ([r, g, b]) => g - Math.max(r, b);
  assert.ok(green(await spot(await game.shot())) > 25, 'the fixture shows no slime');

  const counts = [];
  for (let i = 1; i <= 3; i++) {
    await resetVideo();
    await sleep(300);
    const shot = await game.shot(`web-video-reset-${i}.png`);
    assert.ok(green(await spot(shot)) > 25, `no slime after reset ${i}`);
    counts.push(await glObjects());
  }
  // The first reset in play may still add what play makes once; the next
  // ones must add nothing.
  assert.deepEqual(counts[2], counts[1], `GL objects grew: ${JSON.stringify(counts)}`);
  assert.deepEqual(game.errors, []);
});

test('twelve quick Control+F presses each count: the page ends in the mode it started in, and the next one switches', async () => {
  const inFullScreen = () => game.js(() => !!document.fullscreenElement);
  // the page's mode once it has stayed the same over 30 frames
  const settled = async () => {
    let frames = 0, last = null;
    await until(async () => {
      const now = await inFullScreen();
      frames = now === last ? frames + 1 : 0;
      last = now;
      if (frames < 30) await game.js(() => new Promise((r) => requestAnimationFrame(r)));
      return frames >= 30;
    }, 20000, 0);
    return last;
  };
  const start = await settled();
  const resets = () => game.log.filter((l) => l.includes('init_video:')).length;
  const before = resets();
  await game.page.keyboard.down('Control');
  for (let i = 0; i < 12; i++) await game.page.keyboard.press('KeyF', { delay: 15 });
  await game.page.keyboard.up('Control');
  assert.ok(await until(() => resets() >= before + 12), `${resets() - before} resets for 12 presses`);
  assert.equal(resets(), before + 12);
  assert.equal(await settled(), start, 'not back in the mode it started in');
  await controlF();
  assert.equal(await settled(), !start, 'the next press did not switch');
  await controlF();
  assert.equal(await settled(), start, 'nor the one after');
  assert.deepEqual(game.errors, []);
});
