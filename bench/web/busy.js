// How busy the web page keeps its main thread, in headless Chromium, by hand
// (not part of CI): the page's task time over the wall time (Chromium's
// Performance.getMetrics, TaskDuration against Timestamp) and the frames
// drawn a second, while the page is shown and while it is hidden behind
// another tab. Each figure is the median of several runs of a few seconds.
//
// node bench/web/busy.js SITE_DIR [--seconds S] [--runs N]
// (needs the browser tests' node modules: cd tests/web && npm ci)
'use strict';
const path = require('node:path');
const {siteCommandLine, withChromium} = require(path.join(__dirname, '../../tests/web/chromium.js'));

const {siteDir, option} = siteCommandLine('node bench/web/busy.js SITE_DIR [--seconds S] [--runs N]');
const seconds = option('--seconds', 5);
const runs = option('--runs', 3);

const sleep = ms => new Promise(r => setTimeout(r, ms));
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The page's task time (s), the wall time (s) and its frame count, now.
async function sample(session, page) {
  const {metrics} = await session.send('Performance.getMetrics');
  const get = name => metrics.find(m => m.name === name).value;
  return {task: get('TaskDuration'), wall: get('Timestamp'),
          frames: await page.evaluate(() => ornavel.frames),
          underruns: await page.evaluate(() => ornavelStats.underruns)};
}

async function measure(session, page) {
  const a = await sample(session, page);
  await sleep(seconds * 1000);
  const b = await sample(session, page);
  const wall = b.wall - a.wall;
  return {busy: 100 * (b.task - a.task) / wall, fps: (b.frames - a.frames) / wall,
          underruns: b.underruns - a.underruns};
}

withChromium(siteDir, 'busy', [], async ({browser, base}) => {
  const shown = [], hidden = [];
  for (let i = 0; i < runs; i++) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const session = await page.createCDPSession();
    await session.send('Performance.enable', {timeDomain: 'timeTicks'});
    await page.goto(base + '?autostart');
    await page.waitForFunction(() => ornavel.frames > 0, {timeout: 10000});
    await sleep(1000);
    shown.push(await measure(session, page));
    const other = await context.newPage();
    await other.goto('about:blank');
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden', {timeout: 10000});
    await sleep(500);
    hidden.push(await measure(session, page));
    await context.close();
  }
  const line = (what, list) => console.log(
    `${what}: main thread busy ${median(list.map(m => m.busy)).toFixed(1)} % ` +
    `(runs: ${list.map(m => m.busy.toFixed(1)).join(', ')}), ` +
    `${median(list.map(m => m.fps)).toFixed(1)} frames a second, ` +
    `${list.reduce((n, m) => n + m.underruns, 0)} underrun quanta`);
  console.log(`${runs} runs of ${seconds} s each`);
  line('shown', shown);
  line('hidden', hidden);
});
