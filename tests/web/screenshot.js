// Makes docs/web.png: the page in headless Chromium at 1920 x 1080, a few seconds after the
// start, with a module of the visitor's own playing.
//
// node tests/web/screenshot.js SITE_DIR MODULE OUT.png
'use strict';
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const [siteDir, modulePath, out] = process.argv.slice(2).map(p => p && path.resolve(p));
if (!siteDir || !modulePath || !out) {
  console.error('usage: node tests/web/screenshot.js SITE_DIR MODULE OUT.png');
  process.exit(2);
}

(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ornavel-shot-'));
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', siteDir],
                       {stdio: ['ignore', 'pipe', 'ignore']});
  const base = await new Promise(resolve => {
    let seen = '';
    server.stdout.on('data', d => {
      seen += d;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve(`http://127.0.0.1:${m[1]}/`);
    });
  });
  const args = ['--headless', '--disable-gpu', '--autoplay-policy=no-user-gesture-required',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--hide-scrollbars', '--user-data-dir=' + path.join(work, 'profile')];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
                                          ignoreDefaultArgs: true, args});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1920, height: 1080});
    await page.goto(base + '?autostart');
    await page.waitForFunction(() => ornavel.frames >= 1);
    await (await page.$('#module')).uploadFile(modulePath);
    await page.waitForFunction(() => ornavel.frames >= 300);
    await page.screenshot({path: out});
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(work, {recursive: true, force: true});
  }
})().catch(e => {
  console.error(e);
  process.exit(1);
});
