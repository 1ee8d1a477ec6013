// The browser cases: headless chromium on phone-shaped screens with touch, against quorvix-server
// --web on loopback. Two pages: our probe page (tests/web/probe: WebGL 2, touch, fetch, IndexedDB,
// so that the server's side and this harness are proven on their own) and the browser build of
// the game (tools/web's bundle), whose cases are skipped, saying so, while there is no bundle.
//
//   node tests/web/run.mjs --server build/default/app/quorvix-server/quorvix-server \
//        --probe tests/web/probe [--bundle DIR] [--only TEXT]
import fs from 'node:fs';
import path from 'node:path';
import { Browser, sleep } from './cdp.mjs';
import {
  PORTRAIT, LANDSCAPE, PLAY_GREEN, FIRST_FRAME_HOOK, Server, screenshotStats, findColour, changed,
  pageProblems, until, assert,
} from './harness.mjs';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const serverBin = args.server;
const probeDir = args.probe;
const bundleDir = args.bundle && args.bundle !== 'none' ? args.bundle : null;
if (!serverBin || !probeDir) {
  console.error('usage: run.mjs --server BIN --probe DIR [--bundle DIR] [--only TEXT]');
  process.exit(2);
}

const results = [];
async function test(name, fn, skipWhy = null) {
  if (args.only && !name.includes(args.only)) return;
  if (skipWhy) {
    results.push({ name, status: 'skip' });
    console.log(`SKIP ${name}: ${skipWhy}`);
    return;
  }
  const t0 = Date.now();
  try {
    await fn();
    results.push({ name, status: 'ok' });
    console.log(`ok   ${name} (${Date.now() - t0} ms)`);
  } catch (e) {
    results.push({ name, status: 'FAIL' });
    console.log(`FAIL ${name} (${Date.now() - t0} ms)\n     ${String(e.stack || e).split('\n').join('\n     ')}`);
  }
}

// A page on a phone screen that marks its first drawn frame.
async function phonePage(browser, screen) {
  const page = await browser.newPage();
  await page.emulate({ width: screen.width, height: screen.height, dpr: screen.dpr });
  await page.addInitScript(FIRST_FRAME_HOOK);
  return page;
}

const firstFrame = (page, timeoutMs) =>
  until('the first drawn frame', () => page.evaluate(`performance.getEntriesByName('vanto-first-frame')[0]?.startTime ?? 0`), timeoutMs);

// The page fills the screen at its device pixels, and neither scrolls nor zooms.
async function checkLayout(page, screen) {
  const l = await page.evaluate(`(() => {
    const c = document.querySelector('canvas'), s = document.scrollingElement;
    return { iw: innerWidth, ih: innerHeight, cw: c.width, ch: c.height, sw: s.scrollWidth, sh: s.scrollHeight,
             scale: visualViewport.scale, dpr: devicePixelRatio };
  })()`);
  assert(l.iw === screen.width && l.ih === screen.height, `viewport ${l.iw}x${l.ih}`);
  assert(l.dpr === screen.dpr, `devicePixelRatio ${l.dpr}`);
  assert(Math.abs(l.cw - screen.width * screen.dpr) <= 1 && Math.abs(l.ch - screen.height * screen.dpr) <= 1,
    `canvas ${l.cw}x${l.ch}, expected the screen's device pixels`);
  assert(l.sw <= l.iw && l.sh <= l.ih && l.scale === 1, `page scrolls or zooms: ${JSON.stringify(l)}`);
}

function checkScreenshot(img, screen) {
  assert(Math.abs(img.width - screen.width * screen.dpr) <= 1 && Math.abs(img.height - screen.height * screen.dpr) <= 1,
    `screenshot ${img.width}x${img.height}`);
}

function noProblems(page) {
  const p = pageProblems(page);
  assert(p.length === 0, `the page reported:\n${p.join('\n')}`);
}

const browser = await Browser.launch();
try {
  // ---- the probe page
  {
    const server = await Server.start({ bin: serverBin, webDir: probeDir });
    try {
      for (const screen of [PORTRAIT, LANDSCAPE]) {
        await test(`probe: the menu is drawn and a tap on PLAY opens the platform (${screen.name})`, async () => {
          const page = await phonePage(browser, screen);
          await page.navigate(server.url + '/');
          await page.waitConsole(/^probe: screen menu$/);
          await firstFrame(page, 10000);
          await checkLayout(page, screen);
          const menu = await screenshotStats(page);
          checkScreenshot(menu.img, screen);
          assert(menu.stats.colours >= 3 && menu.stats.covered >= 0.05, `blank menu: ${JSON.stringify(menu.stats)}`);
          const play = findColour(menu.img, PLAY_GREEN, screen.dpr);
          assert(play, 'no PLAY button on the menu');
          const guests = server.count('SELECT COUNT(*) FROM users WHERE status_id=7');
          await page.touch([[play.x, play.y]]);
          const [, user] = await page.waitConsole(/^probe: guest user=(\d+)$/, 10000);
          await page.waitConsole(/^probe: screen platform$/, 5000);
          const platform = await until('the platform drawn', async () => {
            const s = await screenshotStats(page);
            return !findColour(s.img, PLAY_GREEN, screen.dpr) && s;
          }, 5000);
          assert(changed(menu.img, platform.img) > 0.3, 'the screen did not change');
          assert(server.count('SELECT COUNT(*) FROM users WHERE status_id=7') === guests + 1, 'no new guest in the database');
          assert(server.count(`SELECT COUNT(*) FROM users WHERE id=${user} AND status_id=7`) === 1, `no guest ${user}`);
          noProblems(page);
          await page.close();
        });
      }

      let held = null; // the page of the run, kept for the reload
      await test('probe: a run steered with touch holds saves its score exactly once', async () => {
        const page = await phonePage(browser, PORTRAIT);
        await page.navigate(server.url + '/');
        await page.waitConsole(/^probe: screen menu$/);
        await firstFrame(page, 10000);
        const play = findColour((await screenshotStats(page)).img, PLAY_GREEN, PORTRAIT.dpr);
        assert(play, 'no PLAY button');
        await page.touch([[play.x, play.y]]);
        const [, user] = await page.waitConsole(/^probe: guest user=(\d+)$/, 10000);
        await page.waitConsole(/^probe: screen platform$/, 5000);
        const saves = server.requests(/POST \/save_game_scores/).length;
        await page.touch([[play.x, play.y]]);
        await page.waitConsole(/^probe: screen run$/, 10000);
        const { width: w, height: h } = PORTRAIT;
        // Left, right, both halves at once, left again: 1.6 s of holds in all.
        await page.touch([[w * 0.2, h * 0.8]], 400);
        await page.touch([[w * 0.8, h * 0.8]], 400);
        await page.touch([[w * 0.2, h * 0.8], [w * 0.8, h * 0.5]], 300);
        await page.touch([[w * 0.25, h * 0.6]], 500);
        const [, score, coins] = await page.waitConsole(/^probe: score saved score=(\d+) coins=(\d+)$/, 10000);
        await sleep(1000); // a second save would have come by now
        assert(page.console.filter((l) => /score saved/.test(l.text)).length === 1, 'saved more than once');
        assert(Number(score) > 0, 'the holds did not count');
        const rows = server.query(
          `SELECT s.score, m.saves FROM scores s JOIN matches m ON m.id = s.match_id WHERE m.user_id = ${user}`);
        assert(rows.length === 1, `${rows.length} score rows for the run`);
        assert(Number(rows[0][0]) === Number(score) && rows[0][1] === '1', `stored ${rows[0]}, shown ${score}`);
        assert(server.requests(/POST \/save_game_scores/).length === saves + 1, 'more than one save request');
        noProblems(page);
        held = { page, user, coins };
      });

      await test('probe: after a reload the session and the coins are still there', async () => {
        assert(held, 'needs the run of the case before');
        const { page, user, coins } = held;
        const guests = server.count('SELECT COUNT(*) FROM users');
        const from = page.console.length;
        await page.reload();
        const [, again, kept] = await page.waitConsole(/^probe: session user=(\d+) coins=(\d+)/, 10000, from);
        assert(again === user, `session of user ${again}, expected ${user}`);
        assert(kept === coins, `coins ${kept} after the reload, ${coins} before`);
        assert(server.count('SELECT COUNT(*) FROM users') === guests, 'a new guest after the reload');
        noProblems(page);
        await page.close();
      }, null);
    } finally {
      await server.stop();
    }
  }

  // ---- the browser build of the game
  // Skipped only when no bundle was asked for; a bundle folder without its page fails every case.
  const bundleWhy = bundleDir
    ? null
    : 'no bundle of the browser build (tools/web, which builds it, is not in this tree yet, or --bundle none was given)';
  const bundleMissing = bundleDir && !fs.existsSync(path.join(bundleDir, 'index.html'));
  const server = bundleWhy || bundleMissing ? null : await Server.start({ bin: serverBin, webDir: bundleDir, extraArgs: ['--dev'] });
  if (bundleMissing) {
    for (const name of ['menu', 'flow', 'reload', 'run'])
      await test(`bundle: ${name}`, async () => { throw new Error(`no index.html in ${bundleDir}: the bundle was not built`); });
  } else try {

    for (const screen of [PORTRAIT, LANDSCAPE]) {
      await test(`bundle: the menu is drawn and a tap on PLAY opens the platform (${screen.name})`, async () => {
        const page = await phonePage(browser, screen);
        await page.navigate(server.url + '/');
        await firstFrame(page, 60000);
        const menu = await until('the menu with its PLAY button', async () => {
          const s = await screenshotStats(page);
          return findColour(s.img, PLAY_GREEN, screen.dpr, { tolerance: 12 }) && s;
        }, 30000, 250);
        checkScreenshot(menu.img, screen);
        assert(menu.stats.colours >= 20 && menu.stats.covered >= 0.2, `menu barely drawn: ${JSON.stringify(menu.stats)}`);
        await checkLayout(page, screen);
        const play = findColour(menu.img, PLAY_GREEN, screen.dpr, { tolerance: 12 });
        await page.touch([[play.x, play.y]], 80);
        await until('the platform over the menu', async () => changed(menu.img, (await screenshotStats(page)).img) > 0.3,
          20000, 250);
        noProblems(page);
        await page.close();
      }, bundleWhy);
    }

    let flowed = null;
    await test('bundle: ?flow=first-start runs in the browser and the server keeps the guest and the match', async () => {
      const page = await phonePage(browser, PORTRAIT);
      await page.navigate(server.url + '/?flow=first-start');
      const [line, user] = await page.waitConsole(/^flow first-start: (?:ok user=(\d+) tournament=\d+|failed.*)$/, 180000);
      assert(user, line);
      const windows = page.console.filter((l) => l.text.startsWith('window: ')).map((l) => l.text.slice(8));
      const expected = ['StartWindow', 'HowQuorvixWindow', 'PrizesQuorvixWindow', 'BoosterQuorvixWindow',
        'LeaderboardQuorvixWindow', 'TokensQuorvixWindow', 'DetailsQuorvixWindow'];
      assert(JSON.stringify(windows) === JSON.stringify(expected), `windows ${windows.join(', ')}`);
      assert(server.count(`SELECT COUNT(*) FROM users WHERE id=${user} AND status_id=7`) === 1, `no guest ${user}`);
      assert(server.count(`SELECT COUNT(*) FROM matches WHERE user_id=${user}`) >= 1, `no match of ${user}`);
      noProblems(page);
      flowed = { page, user };
    }, bundleWhy);

    await test('bundle: after a reload the session and the game\'s coins are still there', async () => {
      assert(flowed, 'needs the flow of the case before');
      const { page } = flowed;
      // Everything the page keeps in IndexedDB (settings with the coins, the protected store).
      const dump = `(async () => {
        const out = {};
        for (const { name } of await indexedDB.databases()) {
          const db = await new Promise((ok, no) => { const r = indexedDB.open(name); r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error); });
          for (const store of db.objectStoreNames) {
            const all = await new Promise((ok) => { const r = db.transaction(store).objectStore(store).getAll(); r.onsuccess = () => ok(r.result); });
            out[name + '/' + store] = JSON.stringify(all, (k, v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v) ? Array.from(new Uint8Array(v.buffer || v)) : v);
          }
          db.close();
        }
        return JSON.stringify(out);
      })()`;
      const before = await page.evaluate(dump);
      assert(before !== '{}', 'nothing kept in IndexedDB');
      const guests = server.count('SELECT COUNT(*) FROM users');
      const from = page.console.length;
      await page.reload();
      // The guest is stored: the next start opens the lobby, so the tutorial is not reached again.
      await page.waitConsole(/^flow first-start: failed at window \(none\), step reach window StartWindow/, 120000, from);
      assert(server.count('SELECT COUNT(*) FROM users') === guests, 'a new guest after the reload');
      const after = await page.evaluate(dump);
      assert(after === before, 'IndexedDB changed across the reload');
      await page.close();
    }, bundleWhy);

    await test('bundle: a run steered with touch holds saves its score exactly once', async () => {},
      bundleWhy || 'the bundle has no way yet to reach a run from the page without its flow runner steering; the same case runs on the probe page');
  } finally {
    if (server) await server.stop();
  }
} finally {
  await browser.close();
}

const count = (s) => results.filter((r) => r.status === s).length;
console.log(`web: ${count('ok')} passed, ${count('FAIL')} failed, ${count('skip')} skipped`);
process.exit(count('FAIL') ? 1 : 0);
