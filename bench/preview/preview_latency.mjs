// How long the preview page takes from a control's change to the new proxy
// picture painted and to the full-resolution picture painted, at 1920x1080
// and 3840x2160, the server rendering on one thread. Medians over repeated
// changes, the module's render (the server's X-Render-Ms) apart from the
// rest (HTTP, copying into the canvas, the next animation frame).
//   node bench/preview/preview_latency.mjs build/bin/prismdrifter [REPEATS]
// Needs tests/browser/node_modules (the browser test installs it) and
// Debian's chromium.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/browser/package.json'));
const { chromium } = require('playwright-core');
const { encodeRgbPng } = await import(path.join(here, '../../tests/browser/png_files.mjs'));

const [command, repeatsText] = process.argv.slice(2);
const repeats = Number(repeatsText || 15);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'prismdrifter-preview-bench-'));

function plate(width, height) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0, i = 0; y < height; y++) {
    for (let x = 0; x < width; x++, i += 3) {
      const grain = ((x * 7919 + y * 104729) % 23) - 11;
      rgb[i] = Math.max(0, Math.min(255, (x * 255 / width) + grain));
      rgb[i + 1] = Math.max(0, Math.min(255, (y * 255 / height) - grain));
      rgb[i + 2] = (x >> 6) % 2 === (y >> 6) % 2 ? 200 : 40;
    }
  }
  return encodeRgbPng(width, height, rgb);
}

const median = values => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function measure(browser, width, height) {
  const file = path.join(work, `plate-${width}x${height}.png`);
  fs.writeFileSync(file, plate(width, height));
  const server = spawn(command, ['preview', file, '--threads', '1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise(resolve => {
    let out = '';
    server.stdout.on('data', d => { out += d; if (out.includes('\n')) resolve(out.split('\n')[0]); });
  });
  const page = await browser.newPage();
  await page.goto(address);
  await page.waitForFunction(() => document.getElementById('after').dataset.settled === 'true');
  const rows = [];
  for (let r = 0; r < repeats + 2; r++) {
    const row = await page.evaluate(async value => {
      const until = (seq, kind) => new Promise(resolve => {
        const check = () => {
          const entry = window.previewLog.find(e => e.seq === seq && e.kind === kind);
          if (entry) resolve(entry); else requestAnimationFrame(check);
        };
        check();
      });
      const distance = window.preview.params.find(p => p.def.name === 'Distance');
      const changedAt = performance.now();
      distance.set(String(value));
      const seq = window.preview.state.seq;
      const proxy = await until(seq, 'proxy');
      const full = await until(seq, 'full');
      return { proxy: proxy.painted - changedAt, proxyRender: proxy.renderMs, den: proxy.den,
               full: full.painted - changedAt, fullRender: full.renderMs };
    }, 20 + r * 7);
    if (r >= 2) rows.push(row);  // the first two warm the caches
  }
  await page.close();
  server.kill('SIGTERM');  // a shell's background job may have SIGINT ignored
  const m = key => median(rows.map(row => row[key]));
  return { size: `${width}x${height}`, den: rows[0].den, proxy: m('proxy'), proxyRender: m('proxyRender'),
           full: m('full'), fullRender: m('fullRender') };
}

const browser = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(work, 'profile-')), {
  executablePath: '/usr/bin/chromium', headless: true, bypassCSP: true, viewport: { width: 1400, height: 1000 },
  args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const f = x => x.toFixed(1).padStart(7);
console.log(`medians of ${repeats} changes of Distance, server on 1 thread; ms from the change to the picture painted`);
console.log('size        proxy   proxy: render  rest |   full*  full: render    rest');
try {
  for (const [w, h] of [[1920, 1080], [3840, 2160]]) {
    const r = await measure(browser, w, h);
    console.log(`${r.size.padEnd(10)} 1/${r.den} ${f(r.proxy)}  ${f(r.proxyRender)} ${f(r.proxy - r.proxyRender)} | ` +
                `${f(r.full)}  ${f(r.fullRender)} ${f(r.full - r.fullRender)}`);
  }
  console.log('* the full render is asked for once a control has rested 200 ms; that wait is in "full" and "rest".');
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
