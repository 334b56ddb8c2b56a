// Makes docs/web.png: the page in headless Chromium at 1920 x 1080, a few seconds after the
// start, with a module of the visitor's own playing.
//
// node tests/web/screenshot.js SITE_DIR MODULE OUT.png
'use strict';
const path = require('node:path');
const {withChromium} = require('./chromium.js');

const [siteDir, modulePath, out] = process.argv.slice(2).map(p => p && path.resolve(p));
if (!siteDir || !modulePath || !out) {
  console.error('usage: node tests/web/screenshot.js SITE_DIR MODULE OUT.png');
  process.exit(2);
}

withChromium(siteDir, 'shot', ['--hide-scrollbars'], async ({browser, base}) => {
  const page = await browser.newPage();
  await page.setViewport({width: 1920, height: 1080});
  await page.goto(base + '?autostart');
  await page.waitForFunction(() => ornavel.frames >= 1);
  await (await page.$('#module')).uploadFile(modulePath);
  await page.waitForFunction(() => ornavel.frames >= 300);
  await page.screenshot({path: out});
});
