// The driver's texture loader in headless Chromium: a picture whose sides are
// powers of two loads and draws, minified too (WebGL made its mipmaps); the
// pictures the driver refuses (a side that is not a power of two, no alpha
// channel, a broken file, a missing one) each give no texture and their
// messages, the reason among them.
// Usage: node test_pictures.mjs <folder holding pictures.html>
import assert from 'node:assert/strict';
import { testProgram } from './chromium.mjs';

const [pageDir] = process.argv.slice(2);
const ORANGE = 0xff8000;

testProgram(pageDir, 'pictures.html', { width: 640, height: 480 }, async (page, errors) => {
  const load = (name) => page.evaluate((n) => Module.ccall('pictures_load', 'number', ['string'], [n]), name);
  const drawn = (tex, size) => page.evaluate((t, s) => Module._pictures_drawn(t, s), tex, size);
  const log = () => page.evaluate(() => window.picturesLog.join('\n'));

  return [
    ['a 64 x 64 picture draws at its size and at an eighth of it', async () => {
      const tex = await load('square.png');
      assert.ok(tex > 0, 'no texture');
      for (const size of [64, 8]) assert.equal(await drawn(tex, size), ORANGE, `drawn ${size} x ${size}`);
    }],
    ...[
      ['odd.png', ['glGenerateMipmap failed ../data/odd.png: 48 x 48, a side not a power of two']],
      ['opaque.png', ['stbi_load failed ../data/opaque.png',
                      '../data/opaque.png: no alpha channel: 3 channels, not 4: save it as RGBA']],
      ['broken.png', ['stbi_load failed ../data/broken.png',
                      '../data/broken.png: not a picture (or a damaged one): stb_image says "unknown image type"']],
      ['gone.png', ['stbi_load failed ../data/gone.png', '../data/gone.png: missing: there is no such file']],
    ].map(([name, messages]) => [`${name} is refused with its messages`, async () => {
      assert.equal(await load(name), 0);
      const lines = (await log()).split('\n');
      for (const message of messages) assert.ok(lines.includes(message), `no "${message}" in:\n${lines.join('\n')}`);
    }]),
    ['no page error', async () => assert.deepEqual(errors, [])],
  ];
});
