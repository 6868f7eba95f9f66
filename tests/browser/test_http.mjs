// The HTTP client (tuv_web over the browser's fetch) from a page in headless
// Chromium against a real HTTP server on loopback that also serves the page
// (same origin); then the same server over https, with a throwaway
// self-signed certificate, from a page it served.
// Usage: node test_http.mjs <folder holding http.html>
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, openProgram, runCases } from './chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = process.argv[2];
const LIMIT = 4 << 20;  // TUV_WEB_RESPONSE_LIMIT
const DONE = 4, SENDING = 2, RECEIVING = 3;

const pattern = (n) => Array.from({ length: n }, (_, i) => (i * 7 + 3) % 256);
const bytes = (s) => Array.from(Buffer.from(s, 'latin1'));

function startPeer(tls = []) {
  const peer = spawn('python3', [path.join(here, 'http_peer.py'), pageDir, ...tls],
                     { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    peer.stdout.once('data', (d) => resolve({ port: Number(String(d).trim()), close: () => peer.kill('SIGTERM') }));
    peer.on('exit', (code) => reject(new Error(`http_peer.py ended (${code})`)));
  });
}

// A loopback port nobody listens on.
function freePort() {
  return new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// One request from the page, polled by its frame loop until it finishes.
// The timeout only guards against a stalled test on a loaded machine.
async function request(page, port, p, body = null, timeout = 30) {
  return page.evaluate(async (port, p, body, timeout) => {
    const n = body ? body.length : 0;
    const buf = Module._malloc(n + 1);
    if (n) HEAPU8.set(body, buf);
    const id = Module.ccall('http_start', 'number', ['string', 'number', 'string', 'number', 'number', 'number'],
                            ['127.0.0.1', port, p, buf, n, timeout]);
    const result = await window.httpResult(id);
    Module._free(buf);
    return result;
  }, port, p, body, timeout);
}

// A finished request: what the desktop client gives for the same exchange.
function assertDone(r, status = 200) {
  assert.equal(r.error, 0, r.log.join('\n'));
  assert.equal(r.state, DONE);
  assert.equal(r.status, status);
  assert.equal(r.complete, 1);
  assert.equal(r.states[0], 1);
  assert.deepEqual(r.states, [1, SENDING, RECEIVING, DONE].filter((s) => r.states.includes(s)));
  assert.equal(r.stable, 1);
  assert.deepEqual(r.log, []);
}
function assertFailed(r, state, log) {
  assert.equal(r.error, 1);
  assert.equal(r.complete, 0);
  assert.equal(r.state, state);
  assert.equal(r.stable, 1);
  assert.deepEqual(r.log, log);
}
const header = (r, name) => (new RegExp(`^${name}: (.*)\r$`, 'm').exec(r.head) || [])[1];

const cases = [
  ['GET: path as sent, status line, header values, empty body', async (page, port) => {
    const r = await request(page, port, '/echo?a=1&b=%20x');
    assertDone(r);
    assert.match(r.head, /^HTTP\/1\.0 200 OK\r\n/);
    assert.ok(r.head.endsWith('\r\n\r\n'));
    assert.equal(r.header_len, r.head.length);
    assert.equal(header(r, 'X-Got-Method'), 'GET');
    assert.equal(header(r, 'X-Got-Path'), '/echo?a=1&b=%20x');
    assert.equal(r.contentType, 'application/octet-stream');
    assert.equal(r.lowerContentType, '');  // names are case-sensitive, as on the desktop
    assert.equal(r.len, 0);
  }],
  ['POST: every byte value there and back, sent as a form', async (page, port) => {
    const sent = [...bytes('a=%c3%a9&b=1 2\r\n'), ...Array.from({ length: 256 }, (_, i) => i)];
    const r = await request(page, port, '/echo', sent);
    assertDone(r);
    assert.equal(header(r, 'X-Got-Method'), 'POST');
    assert.equal(header(r, 'X-Got-Path'), '/echo');
    assert.equal(header(r, 'X-Got-Type'), 'application/x-www-form-urlencoded');
    assert.equal(r.len, sent.length);
    assert.deepEqual(r.body, sent);
  }],
  ['a large body (3 MB) arrives whole', async (page, port) => {
    const n = 3000000;
    const r = await request(page, port, `/bytes?n=${n}`);
    assertDone(r);
    assert.equal(r.len, n);
    let hash = 0x811c9dc5;
    for (const b of pattern(n)) hash = Math.imul(hash ^ b, 16777619) >>> 0;
    assert.equal(r.hash, hash);
  }],
  ['a response over the bound fails', async (page, port) => {
    const r = await request(page, port, `/bytes?n=${LIMIT + 1}`);
    assertFailed(r, RECEIVING, [`tuv_web_poll: response larger than ${LIMIT} bytes`]);
  }],
  ['a silent server times out', async (page, port) => {
    const r = await request(page, port, '/silent', null, 1);
    assertFailed(r, SENDING, ['timeout :: state = 2']);
  }],
  ['a refused port fails at once', async (page) => {
    const r = await request(page, await freePort(), '/echo');
    assertFailed(r, SENDING, ['send: Network error', 'send error!!']);
  }],
  ['a server closing before the promised length fails while receiving', async (page, port) => {
    const r = await request(page, port, '/cut');
    // A renderer busy while the connection breaks may learn of the header and
    // the break at once, and then reports the break alone: the request fails
    // in the state it had.
    if (r.state === SENDING) assertFailed(r, SENDING, ['send: Network error', 'send error!!']);
    else assertFailed(r, RECEIVING, ['recv: Network error']);
  }],
  ['a server closing without a reply fails', async (page, port) => {
    const r = await request(page, port, '/nothing');
    assertFailed(r, SENDING, ['send: Network error', 'send error!!']);
  }],
  ['a reply ended by closing (no length) completes', async (page, port) => {
    const r = await request(page, port, '/unended');
    assertDone(r);
    assert.equal(r.contentType, 'text/plain');
    assert.deepEqual(r.body, bytes('partial'));
  }],
  ['an error status is a complete response with its body and its code', async (page, port) => {
    const r = await request(page, port, '/no-such-file');
    assertDone(r, 404);
    assert.match(r.head, /^HTTP\/1\.0 404 /);
    assert.ok(r.len > 0);
    for (const code of [500, 503]) {
      const e = await request(page, port, `/status?code=${code}`);
      assertDone(e, code);
      assert.deepEqual(e.body, bytes(`status ${code}\n`));
    }
  }],
  ['a reply without a status line fails with no status', async (page, port) => {
    const r = await request(page, port, '/headless');
    // the browser refuses such a reply as a broken connection
    assert.equal(r.status, 0);
    assertFailed(r, r.state, r.state === SENDING ? ['send: Network error', 'send error!!'] : ['recv: Network error']);
  }],
];

// A page served over https reaches its own origin over https (plain http
// from it would be mixed content, and the server speaks only TLS).
const httpsCases = [
  ['https page: GET and POST to its own host and port', async (page, port) => {
    const get = await request(page, port, '/echo?over=tls');
    assertDone(get);
    assert.equal(header(get, 'X-Got-Path'), '/echo?over=tls');
    const sent = bytes('a=1&b=2');
    const post = await request(page, port, '/echo', sent);
    assertDone(post);
    assert.deepEqual(post.body, sent);
  }],
];

// A certificate for 127.0.0.1 made for this run only.
function makeCertificate(dir) {
  const cert = path.join(dir, 'cert.pem'), key = path.join(dir, 'key.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
                           '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert],
               { stdio: 'ignore' });
  return [cert, key];
}

// Opens the test page from origin and runs the cases there.
async function runOnPage(browser, origin, list, port) {
  const { page, errors } = await openProgram(browser, `${origin}/http.html`);
  let failed = await runCases(list, page, port);
  if (errors.length) {
    failed++;
    console.log(`FAIL page errors:\n${errors.join('\n')}`);
  }
  await page.close();
  return failed;
}

async function main() {
  const certDir = mkdtempSync(path.join(tmpdir(), 'glorps-tls-'));
  const peer = await startPeer();
  const tlsPeer = await startPeer(makeCertificate(certDir));
  // the throwaway certificate is trusted by no one
  const browser = await launchChromium(['--ignore-certificate-errors']);
  let failed = 0;
  try {
    failed += await runOnPage(browser, `http://127.0.0.1:${peer.port}`, cases, peer.port);
    failed += await runOnPage(browser, `https://127.0.0.1:${tlsPeer.port}`, httpsCases, tlsPeer.port);
  } finally {
    await browser.close();
    peer.close();
    tlsPeer.close();
    rmSync(certDir, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

main();
