// Loads a game's site in headless Chromium once, as a player opens it:
//   node check_web_site.mjs SITE_DIR [--title TEXT] [--log TEXT] [--shot FILE]
// Serves SITE_DIR on 127.0.0.1, waits for the program's frames, and fails on
// any page error, on a page without a drawn picture (over a tenth of the
// canvas must be other than black), on a title other than TEXT, or when no
// console line contains the --log TEXT.
import { writeFileSync } from 'node:fs';
import { serve, launch, GamePage, until } from '../web/support.mjs';

const args = process.argv.slice(2);
const site = args[0];
const opt = (name) => {
  const i = args.indexOf(name);
  return i > 0 ? args[i + 1] : null;
};

function fail(msg, game) {
  console.error('FAIL: ' + msg + (game ? '\n' + game.log.join('\n') : ''));
  process.exitCode = 1;
}

const server = await serve(site);
const browser = await launch();
try {
  const game = await GamePage.open(browser, server.url, { width: 640, height: 480 });
  const title = await game.page.title();
  if (opt('--title') !== null && title !== opt('--title')) fail(`title "${title}", expected "${opt('--title')}"`);
  const line = opt('--log');
  if (line && !await until(() => game.log.some((l) => l.includes(line)))) fail(`no console line "${line}"`, game);
  const shot = await game.shot();
  if (opt('--shot')) writeFileSync(opt('--shot'), await game.page.screenshot({ type: 'png' }));
  let drawn = 0;
  for (let i = 0; i < shot.px.length; i += 4) if (shot.px[i] + shot.px[i + 1] + shot.px[i + 2] > 30) drawn++;
  if (drawn < shot.w * shot.h / 10) fail(`nothing drawn (${drawn} of ${shot.w * shot.h} pixels)`, game);
  if (game.errors.length) fail('page errors: ' + game.errors.join('\n'), game);
  if (!process.exitCode) console.log(`${site}: "${title}" runs, ${drawn} of ${shot.w * shot.h} pixels drawn, no page error`);
} catch (e) {
  fail(String(e && e.stack || e));
} finally {
  await browser.close();
  server.close();
}
