// Timings of the web page in headless Chromium, by hand (not part of CI):
// the start gesture to the first drawn frame, the refill of one buffer of
// sound as the page measures it (performance.now() around the call that
// runs the refill), and the underruns the page counts while it is hidden
// for a minute behind another tab.
//
// node bench/web/measure.js SITE_DIR [--hidden SECONDS] [--starts N]
// (needs the browser tests' node modules: cd tests/web && npm ci)
'use strict';
const path = require('node:path');
const {siteCommandLine, withChromium} = require(path.join(__dirname, '../../tests/web/chromium.js'));

const {siteDir, option} = siteCommandLine('node bench/web/measure.js SITE_DIR [--hidden SECONDS] [--starts N]');
const hiddenSeconds = option('--hidden', 60);
const starts = option('--starts', 10);

const sleep = ms => new Promise(r => setTimeout(r, ms));

const summary = values => {
  const v = [...values].sort((a, b) => a - b);
  const at = q => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  const mean = v.reduce((a, b) => a + b, 0) / v.length;
  return `n ${v.length}, min ${v[0].toFixed(2)}, median ${at(0.5).toFixed(2)}, mean ${mean.toFixed(2)}, ` +
         `max ${v[v.length - 1].toFixed(2)} ms`;
};

withChromium(siteDir, 'measure', [], async ({browser, base}) => {
  // Start gesture (the click's time stamp) to the first frame drawn.
  const firstFrames = [];
  for (let i = 0; i < starts; i++) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(base + '?test');
    await sleep(300);
    await page.click('#start');
    await page.waitForFunction(() => ornavelStats.startToFirstFrame !== null, {timeout: 10000});
    firstFrames.push(await page.evaluate(() => ornavelStats.startToFirstFrame));
    await context.close();
  }
  console.log(`start gesture to first frame: ${summary(firstFrames)}`);

  // Refills while shown, then a stretch hidden behind another tab; without
  // ?test, so that the page keeps no copy of the sound.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(base + '?autostart');
  const refills = () => page.evaluate(() => ({count: ornavelStats.refillCount, total: ornavelStats.refillTotal,
                                              max: ornavelStats.refillMax, underruns: ornavelStats.underruns,
                                              frames: ornavel.frames, hidden: document.visibilityState}));
  await sleep(5000);
  const shown = await refills();
  console.log(`refill of one buffer, shown (5 s, ${shown.frames} frames): ${shown.count} refills, ` +
              `mean ${(shown.total / shown.count).toFixed(2)} ms, max ${shown.max.toFixed(2)} ms`);
  const other = await context.newPage();
  await other.goto(base + 'index.html');
  await other.bringToFront();
  await sleep(500);
  const before = await refills();
  await sleep(hiddenSeconds * 1000);
  const hidden = await refills();
  const count = hidden.count - before.count;
  console.log(`hidden (${before.hidden}) for ${hiddenSeconds} s: ${hidden.frames - before.frames} frames ` +
              `drawn, ${count} refills (${(count / 4).toFixed(2)} s of sound), ` +
              `${hidden.underruns - before.underruns} underrun quanta (${hidden.underruns} since the start), ` +
              `refill mean ${((hidden.total - before.total) / count).toFixed(2)} ms, ` +
              `max since the start ${hidden.max.toFixed(2)} ms`);
});
