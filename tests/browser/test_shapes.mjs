// The graphics layer's colour, blended fill, line and circle calls in headless
// Chromium, on Emscripten's emulation of fixed-function GL: the page draws
// the scene with and without a clip and reads pixels back.
// Usage: node test_shapes.mjs <folder holding shapes.html>
import assert from 'node:assert/strict';
import { testProgram } from './chromium.mjs';

const [pageDir] = process.argv.slice(2);
const GROUND = 0x204080, RED_HALF = 0x8f2040, WHITE = 0xffffff, GREEN = 0x00ff00, YELLOW = 0xffff00;

const hex = (c) => '0x' + c.toString(16).padStart(6, '0');
function near(got, want, what) {
  const ok = [16, 8, 0].every((s) => Math.abs(((got >> s) & 255) - ((want >> s) & 255)) <= 2);
  assert.ok(ok, `${what}: ${hex(got)}, not ${hex(want)}`);
}

testProgram(pageDir, 'shapes.html', { width: 640, height: 480 }, async (page, errors) => {
  const pixel = (clipped, x, y) => page.evaluate((c, x, y) => Module._shapes_pixel(c, x, y), clipped, x, y);

  // [what, clipped, x, y, colour]; the clip is (0, 0, 420, 100)
  const probes = [
    ['the ground', 0, 5, 5, GROUND],
    ['half red over the ground', 0, 40, 40, RED_HALF],
    ['a fill keeps its own colour', 0, 120, 40, WHITE],
    ['the line after the fill is in the colour set before it', 0, 200, 99, GREEN],
    ['the line is 4 high', 0, 200, 101, GREEN],
    ['nothing below the line', 0, 200, 102, GROUND],
    ['the disc', 0, 400, 120, YELLOW],
    ['outside the disc', 0, 433, 100, GROUND],
    ['the ring', 0, 529, 100, YELLOW],
    ['inside the ring', 0, 500, 100, GROUND],
    ['clipped: the blended fill inside the clip', 1, 40, 40, RED_HALF],
    ['clipped: the line above the clip edge', 1, 200, 99, GREEN],
    ['clipped: the line below the clip edge', 1, 200, 101, GROUND],
    ['clipped: the disc inside', 1, 410, 90, YELLOW],
    ['clipped: the disc right of the clip', 1, 425, 90, GROUND],
    ['clipped: the disc below the clip', 1, 400, 110, GROUND],
    ['clipped: the ring outside', 1, 529, 95, GROUND],
  ];
  return [
    ...probes.map(([what, clipped, x, y, want]) => [what, async () => {
      near(await pixel(clipped, x, y), want, `(${x}, ${y})`);
    }]),
    ['no GL error, no page error', async () => {
      assert.equal(await page.evaluate(() => Module._shapes_gl_error()), 0);
      assert.deepEqual(errors, []);
    }],
  ];
});
