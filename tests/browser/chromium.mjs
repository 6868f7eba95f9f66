// Debian's Chromium, headless, over the DevTools protocol (puppeteer-core;
// never a downloaded browser), with a fresh profile removed on close.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export async function launchChromium(extraArgs = []) {
  const profile = mkdtempSync(path.join(tmpdir(), 'tuv-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--mute-audio', ...extraArgs],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// python3's static server for dir on a free loopback port; resolves to its
// origin and a close function.
export function serveFolder(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', dir, '0'],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) resolve({ origin: `http://127.0.0.1:${m[1]}`, close: () => server.kill('SIGTERM') });
    });
    server.on('exit', (code) => reject(new Error(`http.server ended (${code})`)));
  });
}

// Runs the named cases in order, printing one line each; resolves to the
// number that failed.
export async function runCases(cases, ...args) {
  let failed = 0;
  for (const [name, run] of cases) {
    try {
      await run(...args);
      console.log(`ok   ${name}`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}\n${e.stack}`);
    }
  }
  return failed;
}
