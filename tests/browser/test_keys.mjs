// The driver's key events in a page of headless Chromium, from the
// keyboard as the DevTools protocol types it: each key's identity (sym) on
// its press and on its release, the same codes as on the desktop, and
// driver_key_held while a key is down, after it is let go and after the
// page lost the focus. Usage: node test_keys.mjs <folder holding keys.html>
import assert from 'node:assert/strict';
import { testProgram } from './chromium.mjs';

const [pageDir] = process.argv.slice(2);

// DRIVER_SYM_* and DRIVER_KEY_* codes (tuv_driver.h) the cases use.
const SYM = {
  SPACE: 32, A: 97, RETURN: 13, ESCAPE: 27, UP: 0x100, F2: 0x111, KP7: 0x127, KP_PLUS: 0x12E, KP_ENTER: 0x12F,
  LSHIFT: 0x140, RSHIFT: 0x141, LCTRL: 0x142, RCTRL: 0x143, LALT: 0x144, RALT: 0x145,
  LMETA: 0x146, RMETA: 0x147,
};
const KEY = { RETURN: 8, ESCAPE: 5, UP: 1, F2: 15, KP7: 34, A: 37 };

testProgram(pageDir, 'keys.html', null, async (page, errors, browser) => {
  await page.click('#canvas');

  const held = (sym) => page.evaluate((sym) => Module.ccall('key_held', 'number', ['number'], [sym]), sym);
  // The key events polled since the last call, once count of them are in.
  const events = async (count) => {
    await page.waitForFunction((n) => window.keyLog.length >= n, { timeout: 5000 }, count);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    return page.evaluate(() => window.keyLog.splice(0));
  };
  const pairs = (log) => log.map((e) => (e.down ? e.sym : -e.sym));
  // Keypad 7 with Num Lock on (puppeteer's keypad keys are those with it off).
  const cdp = await page.createCDPSession();
  const numLockSeven = async () => {
    const key = { code: 'Numpad7', key: '7', windowsVirtualKeyCode: 103, location: 3 };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: '7', ...key });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  };

  return [
    ['Space: the same identity on press and release, held only while down', async () => {
      await page.keyboard.down('Space');
      const [down] = await events(1);
      assert.deepEqual([down.sym, down.key, down.unicode], [SYM.SPACE, 0, 32]);
      assert.equal(await held(SYM.SPACE), 1);
      assert.equal(await held(SYM.A), 0);
      await page.keyboard.up('Space');
      assert.deepEqual(pairs(await events(1)), [-SYM.SPACE]);
      assert.equal(await held(SYM.SPACE), 0);
    }],
    ['a letter with Shift: the letter, and Shift its own press and release', async () => {
      await page.keyboard.down('ShiftLeft');
      assert.deepEqual(pairs(await events(1)), [SYM.LSHIFT]);
      assert.equal(await held(SYM.LSHIFT), 1);
      assert.equal(await held(SYM.RSHIFT), 0);
      await page.keyboard.press('KeyA');
      const log = await events(2);
      assert.deepEqual(pairs(log), [SYM.A, -SYM.A]);
      assert.deepEqual([log[0].key, log[0].unicode, log[0].mods], [KEY.A, 65, 1]);
      assert.equal(await held(SYM.LSHIFT), 1);
      await page.keyboard.up('ShiftLeft');
      assert.deepEqual(pairs(await events(1)), [-SYM.LSHIFT]);
      assert.equal(await held(SYM.LSHIFT), 0);
    }],
    ['each key alone: its identity and key code, as on the desktop', async () => {
      const table = [
        ['Digit1', '1'.charCodeAt(0), 0], ['Digit0', '0'.charCodeAt(0), 0], ['Minus', '-'.charCodeAt(0), 0],
        ['Equal', '='.charCodeAt(0), 0], ['Semicolon', ';'.charCodeAt(0), 0],
        ['BracketLeft', '['.charCodeAt(0), 0], ['Backslash', '\\'.charCodeAt(0), 0],
        ['Quote', "'".charCodeAt(0), 0], ['Comma', ','.charCodeAt(0), 0],
        ['ShiftRight', SYM.RSHIFT, 0], ['ControlLeft', SYM.LCTRL, 0], ['ControlRight', SYM.RCTRL, 0],
        ['AltLeft', SYM.LALT, 0], ['AltRight', SYM.RALT, 0],
        ['MetaLeft', SYM.LMETA, 0], ['MetaRight', SYM.RMETA, 0],
        ['Enter', SYM.RETURN, KEY.RETURN], ['NumpadEnter', SYM.KP_ENTER, KEY.RETURN],
        ['Escape', SYM.ESCAPE, KEY.ESCAPE], ['ArrowUp', SYM.UP, KEY.UP], ['F2', SYM.F2, KEY.F2],
        ['Numpad7', SYM.KP7, KEY.KP7], ['NumpadAdd', SYM.KP_PLUS, 0],
      ];
      const wrong = [];
      for (const [code, sym, key] of table) {
        if (code === 'Numpad7') await numLockSeven();
        else await page.keyboard.press(code);
        const log = await events(2);
        const got = { syms: pairs(log), key: log[0].key, held: await held(sym) };
        const want = { syms: [sym, -sym], key, held: 0 };
        if (JSON.stringify(got) !== JSON.stringify(want)) wrong.push(`${code}: ${JSON.stringify(got)}`);
      }
      assert.deepEqual(wrong, []);
    }],
    ['no key stays held once the page lost the focus', async () => {
      await page.keyboard.down('Space');
      await page.keyboard.down('ShiftRight');
      await events(2);
      assert.equal(await held(SYM.SPACE), 1);
      assert.equal(await held(SYM.RSHIFT), 1);
      // another tab comes to the front, and the keys are let go there:
      // this page sees no release
      const other = await browser.newPage();
      await other.bringToFront();
      await page.bringToFront();
      await page.waitForFunction(() => document.hasFocus() && !document.hidden, { timeout: 5000 });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await other.close();
      assert.equal(await held(SYM.SPACE), 0);
      assert.equal(await held(SYM.RSHIFT), 0);
      assert.equal(await held(SYM.LSHIFT), 0);
      await page.keyboard.up('ShiftRight');  // puppeteer's own record of the keys down
      await page.keyboard.up('Space');
    }],
    ['no page error', async () => {
      assert.deepEqual(errors, []);
    }],
  ];
});
