// `prismdrifter preview` end to end in Debian's chromium, headless, driven by
// playwright-core: controls found by their labels, the picture checked
// against the command's own renders, the server's guards, and the screenshot
// the README shows.
// node preview_test.mjs PRISMDRIFTER SCREENSHOT.png
import { spawn, spawnSync } from 'node:child_process';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { decodePng, encodeRgbPng } from './png_files.mjs';

const [command, screenshotPath] = process.argv.slice(2);
const CHROMIUM = '/usr/bin/chromium';
if (!fs.existsSync(CHROMIUM)) {
  console.log(`SKIP: ${CHROMIUM} is not installed (Debian package chromium)`);
  process.exit(77);
}
const t0 = Date.now();
const mark = what => console.log(`${((Date.now() - t0) / 1000).toFixed(1)} s  ${what}`);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'prismdrifter-browser-'));
const serverTemp = fs.mkdtempSync(path.join(work, 'tmp-'));

// A photograph-like plate at a real size whose width is no multiple of 16:
// gradients, hard-edged shapes and fine lines, all opaque.
function makePicture(width, height) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      const inDisc = (x - 500) ** 2 + (y - 380) ** 2 < 170 ** 2;
      const inBox = x > 850 && x < 1150 && y > 200 && y < 560;
      const line = x % 97 < 2 || y % 89 < 2;
      rgb[i] = inDisc ? 250 : line ? 230 : (x * 255 / width) | 0;
      rgb[i + 1] = inBox ? 240 : line ? 230 : (y * 255 / height) | 0;
      rgb[i + 2] = inDisc || inBox ? 40 : line ? 230 : ((x + y) * 97) % 256 < 128 ? 60 : 90;
    }
  }
  return encodeRgbPng(width, height, rgb);
}

const WIDTH = 1366, HEIGHT = 768;
const picture = path.join(work, 'plate.png');
fs.writeFileSync(picture, makePicture(WIDTH, HEIGHT));
for (let f = 0; f < 5; f++) {
  const rgb = Buffer.alloc(200 * 120 * 3, 30);
  for (let p = 0; p < 200 * 120; p++) if ((p % 200) > 60 + f * 10 && (p % 200) < 120 + f * 10) rgb.fill(230, p * 3, p * 3 + 3);
  fs.writeFileSync(path.join(work, `frame${String(f).padStart(4, '0')}.png`), encodeRgbPng(200, 120, rgb));
}

// Runs the command as a shell would run the shown line; returns its stderr.
function runShown(line, cwd, expectStatus = 0) {
  const words = line.replace(/^prismdrifter /, '');
  const result = spawnSync('bash', ['-c', `"$0" ${words}`, command], { cwd, encoding: 'utf8' });
  assert.equal(result.status, expectStatus, `${line}\n${result.stderr}`);
  return result.stderr;
}

function startServer(args) {
  const server = spawn(command, ['preview', ...args], {
    env: { ...process.env, TMPDIR: serverTemp },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  server.stderr.on('data', d => { stderr += d; });
  const address = new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', d => {
      out += d;
      if (out.includes('\n')) resolve(out.split('\n')[0].trim());
    });
    server.on('exit', code => reject(new Error(`preview ended early (${code}): ${stderr}`)));
  });
  return { server, address, stderr: () => stderr };
}

// Every request the browser makes passes through this proxy on loopback, which
// notes its URL and forwards it to the preview server; it forwards nothing
// beyond 127.0.0.1. Requests the browser makes by itself (a favicon, say) are
// seen here too, unlike through the page's own request events.
async function startRecordingProxy(seen) {
  const proxy = http.createServer((request, response) => {
    if (!/^http:\/\/127\.0\.0\.1:\d+\//.test(request.url)) {
      response.writeHead(502);
      response.end();
      return;
    }
    seen.push(request.url);
    const upstream = http.request(request.url, { method: request.method, headers: request.headers },
      answer => { response.writeHead(answer.statusCode, answer.headers); answer.pipe(response); });
    upstream.on('error', () => response.destroy());
    response.on('close', () => upstream.destroy());
    request.pipe(upstream);
  });
  await new Promise(resolve => proxy.listen(0, '127.0.0.1', resolve));
  return proxy;
}

// The four boxes to take the settings away, and the download's address.
async function takeawayShown(page) {
  const texts = {};
  for (const label of ['Command line', 'Parameter file', 'ffmpeg filter', 'melt filter']) {
    texts[label] = await page.getByLabel(label, { exact: true }).textContent();
  }
  texts.download = await page.locator('#download').getAttribute('href');
  return texts;
}

async function settled(page) {
  await page.waitForFunction(() => {
    const c = document.getElementById('after');
    return c.dataset.settled === 'true' && Number(c.dataset.seq) === window.preview.state.seq;
  }, null, { timeout: 30000 });
}

// The raw 8-bit RGBA the server sends the page for a query.
async function serverPixels(base, token, query) {
  const q = new URLSearchParams(query);
  q.set('token', token);
  const response = await fetch(`${base}/render?${q}`);
  assert.equal(response.status, 200);
  return { width: Number(response.headers.get('X-Width')),
           height: Number(response.headers.get('X-Height')),
           rgba: Buffer.from(await response.arrayBuffer()) };
}

const { server, address: addressPromise, stderr } = startServer([picture, '--threads', '2']);
const servers = [server];
const proxies = [];
let browser;
try {
  const address = await addressPromise;
  const url = new URL(address);
  assert.equal(url.hostname, '127.0.0.1');
  const token = url.searchParams.get('token');
  assert.match(token, /^[0-9a-f]{32}$/);
  const base = url.origin;

  // Without the token, or with another, nothing is served.
  for (const tried of ['/', '/describe', '/download', `/render?token=${'0'.repeat(32)}`]) {
    const response = await fetch(base + tried);
    assert.equal(response.status, 403, tried);
  }

  const requested = [];
  const recorder = await startRecordingProxy(requested);
  proxies.push(recorder);
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    acceptDownloads: true,
    bypassCSP: true,  // playwright's waiting evaluates code; the page itself runs under its policy
    viewport: { width: 1400, height: 1000 },
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--proxy-server=http://127.0.0.1:${recorder.address().port}`, '--proxy-bypass-list=<-loopback>'],
    // Scroll bars take room, as in a desktop browser.
    ignoreDefaultArgs: ['--hide-scrollbars'],
  });
  const page = browser.pages()[0] || await browser.newPage();
  await page.goto(address);
  await settled(page);

  mark('// Every slider shows');
  // Every slider shows the span, step and unit the module declares, and its
  // number box takes what the module accepts.
  const declared = (await (await fetch(`${base}/describe?token=${token}`)).json()).module.params
    .filter(d => d.type === 10 || d.type === 3);
  assert.ok(declared.some(d => d.name === 'Distance') && declared.some(d => d.name === 'Direction'));
  for (const d of declared) {
    const shown = await page.locator(`.control[data-name="${d.name.toLowerCase()}"]`).evaluate(box => {
      const range = box.querySelector('input[type=range]');
      const number = box.querySelector('input[type=number]');
      const limit = text => (text === '' ? null : Number(text));
      return { min: Number(range.min), max: Number(range.max), step: Number(range.step),
               numberMin: limit(number.min), numberMax: limit(number.max),
               unit: box.querySelector('.unit').textContent };
    });
    assert.deepEqual(shown, { min: d.slider_min, max: d.slider_max, step: 10 ** -d.precision,
                              numberMin: d.valid_min ?? null, numberMax: d.valid_max ?? null,
                              unit: d.unit }, d.name);
  }

  mark('// A slider dragged');
  // A slider dragged (its value stepped through), an angle by keyboard (in
  // steps of its precision, 0.1°), a popup, and the anchor by clicking on
  // the picture.
  const distance = page.getByRole('slider', { name: 'Distance', exact: true });
  for (const v of ['10', '20', '30', '40']) await distance.fill(v);
  const direction = page.getByRole('slider', { name: 'Direction', exact: true });
  await direction.focus();
  for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowRight');
  await page.getByRole('combobox', { name: 'Blend Method', exact: true }).selectOption('Negative Add');
  await page.getByRole('spinbutton', { name: 'Scale', exact: true }).fill('120');
  await page.keyboard.press('Enter');
  const stage = await page.locator('#stage').boundingBox();
  await page.mouse.click(stage.x + stage.width * 0.25, stage.y + stage.height * 0.75);
  await settled(page);

  mark('const shown =');
  const shown = await page.getByLabel('Command line', { exact: true }).textContent();
  for (const part of ['Distance=40', 'Direction=90.5', "'Blend Method=Negative Add'", 'Scale=120',
                      'Anchor=']) {
    assert.ok(shown.includes(part), `${part} missing from: ${shown}`);
  }

  mark('// The download is');
  // The download is the file the shown command writes, byte for byte.
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.getByText('Download the full-resolution render').click()]);
  const downloaded = fs.readFileSync(await download.path());
  const cliDir = fs.mkdtempSync(path.join(work, 'cli-'));
  runShown(shown, cliDir);
  assert.ok(downloaded.equals(fs.readFileSync(path.join(cliDir, 'prismdrifter-preview.png'))),
            'download differs from the command line render');

  mark('// The proxies shown');
  // The proxies shown while the controls moved came from the host's
  // downsampled path: the same pixels as `render --downsample 1/D`.
  const log = await page.evaluate(() => window.previewLog);
  const proxy = log.filter(entry => entry.kind === 'proxy').at(-1);
  assert.ok(proxy && proxy.den > 1, 'no proxy was painted while the controls moved');
  const proxyQuery = [...new URLSearchParams(proxy.query)];
  assert.equal(proxy.width, Math.trunc(WIDTH / proxy.den + 0.5));
  const sets = proxyQuery.filter(([k]) => k === 'set').map(([, v]) => ['--set', v]).flat();
  const proxyFile = path.join(cliDir, 'proxy.png');
  const proxyRun = spawnSync(command, ['render', picture, '-o', proxyFile, '--downsample',
                                       `1/${proxy.den}`, ...sets], { encoding: 'utf8' });
  assert.equal(proxyRun.status, 0, proxyRun.stderr);
  const expected = decodePng(fs.readFileSync(proxyFile));
  const served = await serverPixels(base, token, proxyQuery);
  assert.equal(served.width, expected.width);
  assert.ok(served.rgba.equals(expected.rgba), 'proxy pixels differ from the downsampled render');

  mark('// A burst of');
  // A burst of quick changes: the picture that stays is the last one's.
  for (let v = 1; v <= 25; v++) await distance.fill(String(v * 3));
  await settled(page);
  const finalQuery = await page.evaluate(() => document.getElementById('after').dataset.query);
  assert.ok(new URLSearchParams(finalQuery).getAll('set').includes('Distance=75'), finalQuery);
  // Compared by digest: the canvas's 4 MB would crawl through the driver.
  const painted = await page.evaluate(async () => {
    const c = document.getElementById('after');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
    return { width: c.width, height: c.height, digest: Array.from(digest) };
  });
  const last = await serverPixels(base, token, [...new URLSearchParams(finalQuery)]);
  assert.deepEqual([painted.width, painted.height], [WIDTH, HEIGHT]);
  assert.ok(Buffer.from(painted.digest).equals(crypto.createHash('sha256').update(last.rgba).digest()),
            'the painted picture is not the last settings');

  mark('// A bad value');
  // A bad value: the command's own message, beside its control; the boxes to
  // take away keep the last accepted settings, as the picture does.
  const accepted = await takeawayShown(page);
  const cliMessage = runShown('prismdrifter render -o bad.png --set Distance=99999', cliDir, 2).trim();
  await page.getByRole('spinbutton', { name: 'Distance', exact: true }).fill('99999');
  await page.keyboard.press('Enter');
  const beside = page.locator('.control[data-name="distance"] .error');
  await beside.filter({ hasText: 'takes' }).waitFor();
  assert.equal(await beside.textContent(), cliMessage);
  assert.deepEqual(await takeawayShown(page), accepted, 'a refused value reached the boxes to take away');
  assert.ok(!fs.existsSync(path.join(cliDir, 'bad.png')));
  await page.getByRole('spinbutton', { name: 'Distance', exact: true }).fill('40');
  await page.keyboard.press('Enter');
  await settled(page);
  assert.equal(await beside.textContent(), '');

  mark('// Both window sizes');
  // Both window sizes the page is made for hold it without scrolling
  // sideways, the copy buttons inside the window.
  for (const [width, height] of [[1366, 768], [1400, 900]]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(300);
    const fit = await page.evaluate(() => ({
      scrollWidth: document.documentElement.scrollWidth,
      clientWidth: document.documentElement.clientWidth,
      copyRight: Math.max(...[...document.querySelectorAll('[data-copy]')].map(b => b.getBoundingClientRect().right)) }));
    assert.ok(fit.scrollWidth <= fit.clientWidth && fit.copyRight <= fit.clientWidth,
              `${width}x${height}: ${JSON.stringify(fit)}`);
  }
  await page.setViewportSize({ width: 1400, height: 1000 });

  mark("// The README's picture");
  // The README's picture: the page at 1366x768 with a split before/after.
  await page.getByRole('slider', { name: 'Before and after split' }).fill('30');
  await page.waitForTimeout(500);
  fs.mkdirSync(path.dirname(screenshotPath), { recursive: true });
  await page.screenshot({ path: screenshotPath, fullPage: true });

  mark('// A tab closed');
  // Keys on a sequence: Distance keyed 0 at frame 0 and 40 at frame 4; frame
  // 2 downloads what the shown `--frames 2 --set Distance=0@0,40@4` writes.
  const frames = startServer([path.join(work, 'frame%04d.png'), '--frames', '0-4']);
  servers.push(frames.server);
  const keyed = await browser.newPage();
  await keyed.goto(await frames.address);
  await settled(keyed);
  const frame = keyed.getByRole('slider', { name: 'Frame', exact: true });
  const keyedDistance = keyed.getByRole('spinbutton', { name: 'Distance', exact: true });
  await keyedDistance.fill('0');
  await keyed.keyboard.press('Enter');
  await keyed.getByRole('button', { name: 'Set key for Distance' }).click();
  await frame.fill('4');
  await keyedDistance.fill('40');
  await keyed.keyboard.press('Enter');
  await frame.fill('2');
  await settled(keyed);
  assert.match(await keyed.getByLabel('Keys of Distance', { exact: true }).textContent(), /frame 0: 0 .* frame 4: 40/);
  const keyedLine = await keyed.getByLabel('Command line', { exact: true }).textContent();
  assert.ok(keyedLine.includes('--frames 2 --set Distance=0@0,40@4'), keyedLine);
  const [keyedDownload] = await Promise.all([keyed.waitForEvent('download'),
    keyed.getByText('Download the full-resolution render').click()]);
  const keyedDir = fs.mkdtempSync(path.join(work, 'keyed-'));
  runShown(keyedLine, keyedDir);
  assert.ok(fs.readFileSync(await keyedDownload.path())
    .equals(fs.readFileSync(path.join(keyedDir, 'prismdrifter-preview.png'))), 'keyed frame differs');

  // A tab closed while a render is in flight leaves the server serving.
  await distance.fill('55');
  await page.close();
  const after = await fetch(`${base}/describe?token=${token}`);
  assert.equal(after.status, 200);

  // Nothing the browser asked for went without the token.
  const tokens = [token, new URL(await frames.address).searchParams.get('token')];
  assert.ok(requested.length > 0);
  const bare = requested.filter(address => !tokens.includes(new URL(address).searchParams.get('token')));
  assert.deepEqual(bare, [], 'requests without the token');
} finally {
  if (browser) await browser.close();
  for (const proxy of proxies) proxy.close();
  // Ctrl-C ends each by that signal, with no temporary file left behind.
  for (const running of servers) {
    const ended = running.exitCode !== null || running.signalCode !== null
      ? Promise.resolve({ signal: running.signalCode })
      : new Promise(resolve => running.on('exit', (code, signal) => resolve({ code, signal })));
    running.kill('SIGINT');
    const { signal } = await ended;
    assert.equal(signal, 'SIGINT', stderr());
  }
  assert.deepEqual(fs.readdirSync(serverTemp), []);
  fs.rmSync(work, { recursive: true, force: true });
}
console.log('preview browser test: ok');
