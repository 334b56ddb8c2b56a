// Makes docs/web.png: the page in headless Chromium at 1920 x 1080, a few seconds after the
// start, with a module of the visitor's own playing.
//
// node tests/web/screenshot.js SITE_DIR MODULE OUT.png
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {serve, launch} = require('./chromium.js');

const [siteDir, modulePath, out] = process.argv.slice(2).map(p => p && path.resolve(p));
if (!siteDir || !modulePath || !out) {
  console.error('usage: node tests/web/screenshot.js SITE_DIR MODULE OUT.png');
  process.exit(2);
}

(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ornavel-shot-'));
  const {server, base} = await serve(siteDir);
  const browser = await launch(work, ['--hide-scrollbars']);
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
