// Makes docs/web.png and docs/web-phone.png: the page in headless Chromium at
// 1920 x 1080, and on a phone held upright (390 x 844 at 3, touch), a few
// seconds after the start, with a module of the visitor's own playing.
//
// node tests/web/screenshot.js SITE_DIR MODULE OUT.png [PHONE.png]
'use strict';
const path = require('node:path');
const {withChromium} = require('./chromium.js');

const [siteDir, modulePath, out, phoneOut] = process.argv.slice(2).map(p => p && path.resolve(p));
if (!siteDir || !modulePath || !out) {
  console.error('usage: node tests/web/screenshot.js SITE_DIR MODULE OUT.png [PHONE.png]');
  process.exit(2);
}

withChromium(siteDir, 'shot', ['--hide-scrollbars'], async ({browser, base}) => {
  const shots = [[out, {width: 1920, height: 1080}]];
  if (phoneOut) shots.push([phoneOut, {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true}]);
  for (const [file, viewport] of shots) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.goto(base + '?autostart');
    await page.waitForFunction(() => ornavel.frames >= 1);
    await (await page.$('#module')).uploadFile(modulePath);
    await page.waitForFunction(() => ornavel.frames >= 300);
    // (The phone's picture at one pixel a CSS pixel: 390 x 844.)
    await page.screenshot({path: file, ...(viewport.isMobile ? {clip: {x: 0, y: 0, width: 390, height: 844, scale: 1 / 3}} : {})});
    await page.close();
  }
});
