// The driver's input in a page of headless Chromium, with real input over
// the DevTools protocol: the browser's keys kept for a program that did not
// ask for them; full screen from a click, followed as the page leaves it,
// and asked for outside a gesture; several fingers, each with its own
// number; gamepads from the page's navigator.getGamepads; and a text field
// typed into with the keyboard, with inserted and with composed text.
// Usage: node test_input.mjs <folder holding input.html>
import assert from 'node:assert/strict';
import { testProgram } from './chromium.mjs';

const [pageDir] = process.argv.slice(2);

// Event codes and pad layout (tuv_driver.h) the cases use.
const EV = { DOWN: 8, MOVE: 9, UP: 10, TEXT: 22, PAD_DOWN: 23, PAD_UP: 24, PAD_AXIS: 25, PAD_ADDED: 26,
             PAD_REMOVED: 27 };
const PAD = { A: 0, B: 1, LT: 6, UP: 12 };
const AXIS = { LX: 0, LY: 1, LT: 4 };

testProgram(pageDir, 'input.html', null, async (page) => {
  const cdp = await page.createCDPSession();
  const call = (name, ...args) =>
    page.evaluate((name, args) => Module.ccall(name, 'number', args.map(() => 'number'), args), name, args);
  const text = () => page.evaluate(() => UTF8ToString(Module.ccall('field_text', 'number', [], [])));
  const frames = (n = 2) => page.evaluate((n) => new Promise((r) => {
    const step = () => (n-- > 0 ? requestAnimationFrame(step) : r());
    step();
  }), n);
  // The events logged since the last call, of the given types, once a frame has polled them.
  const events = async (types) => {
    await frames();
    const log = await page.evaluate(() => window.evLog.splice(0));
    return log.filter((e) => types.includes(e.type));
  };
  const fullscreen = () => page.evaluate(() => !!document.fullscreenElement);
  const until = async (what, test) => {
    for (let i = 0; i < 100; i++) {
      if (await test()) return;
      await frames(1);
    }
    assert.fail(`never: ${what}`);
  };
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([id, x, y]) => ({ id, x, y, radiusX: 1, radiusY: 1, force: 1 })),
  });

  await page.click('#canvas', { offset: { x: 160, y: 80 } });  // the page has the focus
  await events([]);

  return [
    ['the browser keeps its keys unless the program asks for them', async () => {
      const pressed = async (key) => {
        await page.evaluate(() => { window.keyPrevented = []; });
        await page.keyboard.press(key);
        return page.evaluate(() => window.keyPrevented.map(([k, kept]) => `${k}:${kept}`));
      };
      const controlL = async () => {
        await page.evaluate(() => { window.keyPrevented = []; });
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyL');
        await page.keyboard.up('Control');
        return page.evaluate(() => window.keyPrevented.find(([k]) => k == 'l')[1]);
      };
      assert.deepEqual(await pressed('F5'), ['F5:false']);
      assert.deepEqual(await pressed('F1'), ['F1:false']);
      assert.equal(await controlL(), false);
      await call('app_keys', 1);
      assert.deepEqual(await pressed('F1'), ['F1:true']);
      assert.deepEqual(await pressed('F5'), ['F5:false']);
      assert.equal(await controlL(), true);
      await call('app_keys', 0);
      assert.equal(await controlL(), false);
      await events([]);
    }],
    ['a click enters full screen, the state follows the page, Escape leaves it', async () => {
      assert.equal(await call('fullscreen'), 0);
      await page.mouse.click(160, 200);
      await until('full screen after the click', fullscreen);
      assert.equal(await call('fullscreen'), 1);
      // The player leaves full screen (Escape: headless Chromium has no
      // handler of its own for it, so the page leaves as the browser would,
      // the program not asking)
      await page.keyboard.press('Escape');
      await page.evaluate(() => document.exitFullscreen());
      await until('out of full screen, and told so', async () => !(await fullscreen()) && !(await call('fullscreen')));
    }],
    ['asked for outside a gesture, full screen comes at the next click; leaving needs none', async () => {
      // Script from the test counts as a gesture (puppeteer's evaluate
      // does): here the page runs it, once the last click's activation is over.
      const outside = async (expression) => (await cdp.send('Runtime.evaluate', {
        expression, awaitPromise: true, returnByValue: true, userGesture: false })).result.value;
      assert.equal(await outside(`new Promise((done) => {
        const wait = () => (navigator.userActivation.isActive ? setTimeout(wait, 100) : done());
        wait();
      }).then(() => { Module.ccall('fullscreen_set', null, ['number'], [1]); return 1; })`), 1);
      const state = await outside(`new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() =>
        done([!!document.fullscreenElement, Module.ccall('fullscreen', 'number', [], [])]))))`);
      assert.deepEqual(state, [false, 1]);  // not yet, but where it is heading
      await page.mouse.click(160, 80);
      await until('full screen at the next click', fullscreen);
      await call('fullscreen_set', 0);
      await until('out of full screen without a gesture', async () => !(await fullscreen()));
      assert.equal(await call('fullscreen'), 0);
    }],
    ['the page\'s own Control+F, when asked for, switches full screen from the key', async () => {
      const controlF = async () => {
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyF');
        await page.keyboard.up('Control');
      };
      await controlF();  // not asked for: nothing
      await frames(10);
      assert.equal(await fullscreen(), false);
      await call('app_keys', 2);
      await controlF();
      await until('full screen from the key', async () => (await fullscreen()) && (await call('fullscreen')) == 1);
      await controlF();
      await until('out from the key', async () => !(await fullscreen()) && (await call('fullscreen')) == 0);
      await call('app_keys', 0);
      await events([]);
    }],
    ['quick switches each count: the last one wins', async () => {
      for (let i = 0; i < 12; i++) await page.mouse.click(160, 200, { delay: 5 });
      await frames(30);
      await until('settled out of full screen', async () => !(await fullscreen()) && (await call('fullscreen')) == 0);
      await page.mouse.click(160, 200);
      for (let i = 0; i < 10; i++) await page.mouse.click(160, 200, { delay: 5 });
      await until('settled in full screen', async () => (await fullscreen()) && (await call('fullscreen')) == 1);
      await call('fullscreen_set', 0);
      await until('out again', async () => !(await fullscreen()));
      await events([]);
    }],
    ['two and three fingers: each its own number, the first one the mouse', async () => {
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      await events([]);
      await touch('touchStart', [[1, 50, 150]]);
      await touch('touchStart', [[1, 50, 150], [2, 150, 150]]);
      await touch('touchMove', [[1, 60, 160], [2, 150, 150]]);
      await touch('touchStart', [[1, 60, 160], [2, 150, 150], [3, 250, 150]]);
      await touch('touchMove', [[1, 60, 160], [2, 140, 140], [3, 240, 160]]);
      await touch('touchEnd', [[2, 140, 140]]);  // finger 2 lifted
      await touch('touchStart', [[1, 60, 160], [3, 240, 160], [4, 100, 100]]);  // takes number 1
      await touch('touchEnd', []);  // all lifted
      const got = (await events([EV.DOWN, EV.MOVE, EV.UP])).map((e) => [e.type, e.which, Math.round(e.x),
                                                                          Math.round(e.y), e.mods]);
      assert.deepEqual(got.slice(0, 8), [
        [EV.DOWN, 0, 50, 150, 1], [EV.DOWN, 1, 150, 150, 1], [EV.MOVE, 0, 60, 160, 1], [EV.DOWN, 2, 250, 150, 1],
        [EV.MOVE, 1, 140, 140, 1], [EV.MOVE, 2, 240, 160, 1], [EV.UP, 1, 140, 140, 1], [EV.DOWN, 1, 100, 100, 1],
      ]);
      assert.deepEqual(got.slice(8).map(([t, w]) => [t, w]).sort(), [[EV.UP, 0], [EV.UP, 1], [EV.UP, 2]]);
    }],
    ['gamepads from the page: connected, buttons, axes, triggers, disconnected', async () => {
      await page.evaluate(() => {
        const button = (v) => ({ pressed: v > 0.5, value: v });
        window.fakePads = [null, null];
        window.setPad = (index, buttons, axes) => {
          const b = [];
          for (let i = 0; i < 17; i++) b.push(button(buttons[i] || 0));
          window.fakePads[index] = { index, connected: true, mapping: 'standard', buttons: b, axes };
        };
        navigator.getGamepads = () => window.fakePads;
      });
      const pads = [EV.PAD_DOWN, EV.PAD_UP, EV.PAD_AXIS, EV.PAD_ADDED, EV.PAD_REMOVED];
      const got = async () => (await events(pads)).map((e) => [e.type, e.which, e.key, Math.round(e.z * 100) / 100]);
      await page.evaluate(() => window.setPad(1, {}, [0, 0, 0, 0]));
      assert.deepEqual(await got(), [[EV.PAD_ADDED, 0, 0, 0]]);  // the lowest number free
      assert.equal(await call('pad_count'), 1);
      await page.evaluate(() => window.setPad(1, { 0: 1, 12: 1, 6: 0.75 }, [0.5, -1, 0, 0]));
      assert.deepEqual(await got(), [
        [EV.PAD_DOWN, 0, PAD.A, 0], [EV.PAD_DOWN, 0, PAD.LT, 0], [EV.PAD_DOWN, 0, PAD.UP, 0],
        [EV.PAD_AXIS, 0, AXIS.LX, 0.5], [EV.PAD_AXIS, 0, AXIS.LY, -1], [EV.PAD_AXIS, 0, AXIS.LT, 0.75],
      ]);
      assert.equal(await call('pad_button', 0, PAD.A), 1);
      assert.equal(await call('pad_button', 0, PAD.B), 0);
      assert.equal(await call('pad_axis', 0, AXIS.LY), -1);
      assert.equal(await call('pad_axis', 0, AXIS.LT), 0.75);
      await page.evaluate(() => window.setPad(0, { 1: 1 }, [0, 0, 0, 0]));
      assert.deepEqual(await got(), [[EV.PAD_ADDED, 1, 0, 0], [EV.PAD_DOWN, 1, PAD.B, 0]]);
      await page.evaluate(() => { window.fakePads[1] = null; });  // the first one goes
      assert.deepEqual(await got(), [
        [EV.PAD_UP, 0, PAD.A, 0], [EV.PAD_UP, 0, PAD.LT, 0], [EV.PAD_UP, 0, PAD.UP, 0], [EV.PAD_REMOVED, 0, 0, 0],
      ]);
      assert.equal(await call('pad_count'), 1);
      assert.equal(await call('pad_button', 0, PAD.A), 0);
      assert.equal(await call('pad_axis', 0, AXIS.LY), 0);
      assert.equal(await call('pad_button', 1, PAD.B), 1);
      await page.evaluate(() => { window.fakePads = []; });
      await got();
    }],
    ['a text field: typed, inserted and composed text; the soft keyboard follows its focus', async () => {
      await page.mouse.click(100, 20);  // on the field
      await until('the text input has the focus', () => page.evaluate(() => document.activeElement?.tagName == 'INPUT'));
      assert.equal(await call('keyboard_state'), 1);
      await page.keyboard.type('ab');
      await cdp.send('Input.insertText', { text: '\u00e9\u20ac\u{1F600}' });
      await cdp.send('Input.imeSetComposition', { text: '\u306b', selectionStart: 1, selectionEnd: 1 });
      await cdp.send('Input.imeSetComposition', { text: '\u306b\u307b', selectionStart: 2, selectionEnd: 2 });
      await cdp.send('Input.insertText', { text: '\u65e5\u672c' });  // the composition's end
      await events([]);
      assert.equal(await text(), 'ab\u00e9\u20ac\u{1F600}\u65e5\u672c');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Enter');
      await frames();
      const log = await page.evaluate(() => window.evLog.splice(0));
      assert.equal(await text(), 'ab\u00e9\u20ac\u{1F600}\u65e5');
      assert.deepEqual(log.filter((e) => e.type == EV.TEXT), []);  // Backspace and Enter type no text
      assert.ok(log.some((e) => e.answer), 'Return answers the field\'s value');
      await page.mouse.click(100, 100);  // beside the field: it lets the keyboard go
      await until('the text input let go', () => page.evaluate(() => document.activeElement?.tagName != 'INPUT'));
      assert.equal(await call('keyboard_state'), 0);
      await page.keyboard.type('x');
      await frames();
      assert.equal(await text(), 'ab\u00e9\u20ac\u{1F600}\u65e5');
    }],
  ];
});
