// The graphics layer's colour, blended fill, line and circle calls in headless
// Chromium, on Emscripten's emulation of fixed-function GL: the page draws
// the scene with and without a clip and reads pixels back. Then a render
// target drawn into and onto the window, before and after a video reset,
// beside a turned image.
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
  const targetPixel = (x, y) => page.evaluate((x, y) => Module._shapes_target_pixel(x, y), x, y);
  const RED = 0xff0000, BLUE = 0x0000ff;
  // [what, x, y, colour]: the target at (20, 200) twice its size, the image
  // turned about (400, 300): its red corner top right, its white one bottom left
  const drawn = [
    ['the target\'s band, at the top', 30, 210, GREEN],
    ['the band cut by the target\'s own clip', 130, 210, BLUE],
    ['the target\'s red half', 30, 250, RED],
    ['the target\'s blue half', 140, 250, BLUE],
    ['beside the target', 150, 250, GROUND],
  ];
  const turned = [
    ['the turned image\'s red corner', 415, 265, RED],
    ['its green corner', 415, 335, GREEN],
    ['its blue corner', 385, 265, BLUE],
    ['its white corner', 385, 335, WHITE],
    ['beside it', 375, 300, GROUND],
  ];
  const probe = (list) => list.map(([what, x, y, want]) => [what, async () => {
    near(await targetPixel(x, y), want, `(${x}, ${y})`);
  }]);
  return [
    ...probes.map(([what, clipped, x, y, want]) => [what, async () => {
      near(await pixel(clipped, x, y), want, `(${x}, ${y})`);
    }]),
    ['the target is drawn into', async () => assert.equal(await page.evaluate(() => Module._shapes_target_draw()), 1)],
    ...probe(drawn),
    ...probe(turned),
    ['a video reset', async () => page.evaluate(() => Module._shapes_reset())],
    ['after the reset the target is there, empty', async () => near(await targetPixel(30, 250), GROUND, '(30, 250)')],
    ...probe(turned).map(([what, run]) => [`after the reset: ${what}`, run]),
    ['and is drawn into again', async () => assert.equal(await page.evaluate(() => Module._shapes_target_draw()), 1)],
    ...probe(drawn).map(([what, run]) => [`after the reset: ${what}`, run]),
    ['no GL error, no page error', async () => {
      assert.equal(await page.evaluate(() => Module._shapes_gl_error()), 0);
      assert.deepEqual(errors, []);
    }],
  ];
});
