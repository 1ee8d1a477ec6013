// The browser cases: headless chromium on phone-shaped screens with touch, against quorvix-server
// --web on loopback. Two pages: our probe page (tests/web/probe: WebGL 2, touch, fetch, IndexedDB,
// so that the server's side and this harness are proven on their own) and the browser build of
// the game (tools/web's bundle), whose cases are skipped, saying so, while there is no bundle.
//
//   node tests/web/run.mjs --server build/default/app/quorvix-server/quorvix-server \
//        --probe tests/web/probe [--bundle DIR] [--only TEXT]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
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

// The platform's teal (TOURNAMENTS, the lobby's PLAY).
const TEAL = [0x1f, 0xb5, 0xa6];
// The accent's text colour (links, outlined buttons' captions, the pager's arrows).
const ACCENT_TEXT = [0x5f, 0xe0, 0xd3];
// The game's menu draws PLAY in the palette's accent (engine/ui/Palette.h); the probe page keeps its own green.
const MENU_PLAY = [0x1f, 0xb5, 0xa8];

// The menu's PLAY once the menu has settled: the banner comes a moment after the first frame and
// the menu lays out again above it, so PLAY is looked for until two looks half a second apart
// find it in the same place. Returns { play, menu } (the button's centre, the screenshot).
async function settledMenuPlay(page, dpr, timeout = 30000) {
  let last = null;
  return until('the menu with its PLAY button settled', async () => {
    const s = await screenshotStats(page);
    const play = findColour(s.img, MENU_PLAY, dpr, { tolerance: 12 });
    const same = play && last && Math.abs(play.x - last.x) < 3 && Math.abs(play.y - last.y) < 3;
    last = play;
    if (!same) await sleep(500);
    return same && { play, menu: s };
  }, timeout, 250);
}

// The built-in tournaments as a guest of the test's own reads them, and the first free one (no
// password) that stays open for `seconds` more.
async function freeTournament(server, seconds) {
  const api = async (method, route, body, token) => {
    const r = await fetch(server.url + route, {
      method,
      headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: 'Bearer ' + token } : {}) },
      body: body && JSON.stringify(body),
    });
    const j = await r.json();
    assert(r.ok && j.success === 'true', `${route}: ${r.status} ${JSON.stringify(j)}`);
    return j.data;
  };
  // One guest of the test's own per server, registered the first time.
  server.testGuest ??= await api('POST', '/register_newuser?appGameUid=vanto', { device_token: `web-test-${Date.now()}`, device_type: 'web' });
  const list = await api('GET', '/view_all_tournaments?appGameUid=vanto', null, server.testGuest.token);
  const free = (t) => Number(t.entryFee) === 0 && !t.askPassword;
  const index = list.findIndex((t) => free(t) && t.secondsLeft > seconds);
  // Seconds until a free one opens again, when none is open long enough (the daily one ends at
  // midnight while the hourly one is shut).
  const reopens = Math.min(...list.filter(free).map((t) => (t.secondsLeft > 0 ? t.secondsLeft : t.secondsToStart)));
  return { list, index, reopens };
}

// Waits, when it must, until a free tournament is open for the `seconds` a match needs.
async function untilAFreeTournamentIsOpen(server, seconds) {
  const { index, reopens } = await freeTournament(server, seconds);
  if (index >= 0) return;
  assert(reopens < 600, `no free tournament opens within ten minutes (${reopens} s)`);
  console.log(`     (no free tournament is open for ${seconds} s more: waiting ${reopens + 2} s for one)`);
  await sleep((reopens + 2) * 1000);
}

// The lobby's card of a free tournament that stays open for the whole run, paged to with ">".
// Which card that is depends on the hour: the built-in hourly run, the first card, is shut for ten
// minutes of every hour and would close under a run entered just before. The server's list, read
// by a guest of the test's own, gives the card (the lobby shows the list in its order).
// `listsBefore`: the server's count of answered lists before the lobby was asked for.
async function openCardPlay(page, screen, server, listsBefore) {
  const { dpr } = screen;
  const lists = () => server.requests(/GET \/view_all_tournaments 200/).length;
  const { list, index } = await freeTournament(server, 180);
  assert(index >= 0, `no free tournament open for three minutes: ${JSON.stringify(list.map((t) => [t.name, t.secondsLeft]))}`);
  // The lobby has its list (the page's request and this guest's) and has stopped moving.
  await until('the lobby with its list', () => lists() >= listsBefore + 2, 15000, 100);
  const settled = async () => {
    let last = null;
    return until('the lobby settled', async () => {
      const { img } = await screenshotStats(page);
      const still = last && changed(last, img) < 0.01;
      last = img;
      return still && img;
    }, 10000, 250);
  };
  // The card's PLAY: the accent fill over the card's foot, left of DETAILS.
  const playOn = (img) => findColour(img, TEAL, dpr, { tolerance: 12, rect: [0, 0.3, 0.62, 0.8] });
  for (let i = 0; i < index; ++i) {
    const img = await settled();
    const next = pagerNext(img, dpr);
    assert(next, 'no ">" under the lobby\'s card');
    await page.touch([[next.x, next.y]], 80);
    await sleep(800);
  }
  return until(`PLAY on card ${index + 1} (${list[index].name})`, async () => playOn(await settled()), 10000, 250);
}

// The pager's ">" on a lobby screenshot: the first run of rows of accent text at the screen's
// right edge, below the title bar, with no wide accent fill beside it (DETAILS sits beside the
// card's PLAY, ">" on its own row under the card).
function pagerNext(img, dpr) {
  const near = (o, c) => Math.abs(img.pixels[o] - c[0]) <= 12 && Math.abs(img.pixels[o + 1] - c[1]) <= 12 &&
    Math.abs(img.pixels[o + 2] - c[2]) <= 12;
  // How many pixels of colour `c` row `y` has between x0 and x1 (fractions of the width).
  const inRow = (y, x0, x1, c) => {
    let n = 0;
    for (let x = Math.round(x0 * img.width); x < Math.round(x1 * img.width); ++x) if (near((y * img.width + x) * 4, c)) ++n;
    return n;
  };
  const rowHas = (y, x0, x1, c) => inRow(y, x0, x1, c) > 0;
  for (let y = Math.round(img.height * 0.3); y < img.height; ++y) {
    if (!rowHas(y, 0.8, 1, ACCENT_TEXT)) continue;
    let y1 = y;
    while (y1 < img.height && rowHas(y1, 0.8, 1, ACCENT_TEXT)) ++y1;
    const mid = Math.round((y + y1) / 2);
    // (the pager's current dot, on the arrows' row, is a small accent fill: PLAY is a wide one)
    if (inRow(mid, 0.05, 0.6, TEAL) < img.width * 0.2) return findColour(img, ACCENT_TEXT, dpr, { tolerance: 12, minPixels: 100, rect: [0.8, y / img.height, 1, y1 / img.height] });
    y = y1;
  }
  return null;
}

// The game's stored settings (the SQLite file in the page's data folder, read out of its file
// system and queried here): the entries for the coins and the best score.
async function storedSettings(page) {
  const files = await page.evaluate(`(() => {
    const out = {};
    for (const f of FS.readdir('/data')) {
      if (!/^settings\\.db/.test(f)) continue;
      const bytes = FS.readFile('/data/' + f);
      let s = '';
      for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      out[f] = btoa(s);
    }
    return out;
  })()`);
  assert(files['settings.db'], `no settings.db in the page's /data: ${Object.keys(files)}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vanto-settings-'));
  try {
    for (const [f, b64] of Object.entries(files)) fs.writeFileSync(path.join(dir, f), Buffer.from(b64, 'base64'));
    const out = execFileSync('sqlite3', ['-separator', '\t', path.join(dir, 'settings.db'),
      "SELECT key, value FROM entries WHERE key IN ('VANTO_COINS', 'HIGHSCORE')"], { encoding: 'utf8' });
    return Object.fromEntries(out.split('\n').filter(Boolean).map((l) => l.split('\t')));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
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
  // The server enforces fair play: a match's score counts only when its replay, played again by the
  // server's native build, ends with it.
  const server = bundleWhy || bundleMissing ? null
    : await Server.start({ bin: serverBin, webDir: bundleDir, extraArgs: ['--dev', '--fair-play', 'enforce'] });
  if (bundleMissing) {
    for (const name of ['menu', 'flow', 'run', 'fair play', 'reload'])
      await test(`bundle: ${name}`, async () => { throw new Error(`no index.html in ${bundleDir}: the bundle was not built`); });
  } else try {

    for (const screen of [PORTRAIT, LANDSCAPE]) {
      await test(`bundle: the menu is drawn and a tap on PLAY opens the platform (${screen.name})`, async () => {
        const page = await phonePage(browser, screen);
        await page.navigate(server.url + '/');
        await firstFrame(page, 60000);
        const { play, menu } = await settledMenuPlay(page, screen.dpr);
        checkScreenshot(menu.img, screen);
        assert(menu.stats.colours >= 20 && menu.stats.covered >= 0.2, `menu barely drawn: ${JSON.stringify(menu.stats)}`);
        await checkLayout(page, screen);
        await page.touch([[play.x, play.y]], 80);
        await until('the platform over the menu', async () => changed(menu.img, (await screenshotStats(page)).img) > 0.3,
          20000, 250);
        // A fresh page: the platform registers a guest, through fetch, with the server that served it.
        const [, user] = await page.waitConsole(/Guest account (\d+) registered/, 20000);
        assert(server.count(`SELECT COUNT(*) FROM users WHERE id=${user} AND status_id=7`) === 1, `no guest ${user}`);
        noProblems(page);
        await page.close();
      }, bundleWhy);
    }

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
      await page.close();
    }, bundleWhy);

    // The page hidden in the middle of a run (the browser's visibilitychange, as when the player
    // switches tabs or apps; the page is made to read as hidden and keeps drawing, so a run going on
    // unseen would show): nothing on the screen moves until it is shown again, then the run goes on.
    await test('bundle: a run stands while the page is hidden and goes on when it is shown', async () => {
      const page = await phonePage(browser, PORTRAIT);
      await page.navigate(server.url + '/?scene=Main');
      await firstFrame(page, 60000);
      const play = await until('the start screen\'s PLAY', async () =>
        findColour((await screenshotStats(page)).img, MENU_PLAY, PORTRAIT.dpr, { tolerance: 12, rect: [0, 0.3, 1, 0.6] }), 20000, 250);
      await page.touch([[play.x, play.y]], 80);
      await sleep(4000); // past the start's countdown: the car drives
      const setHidden = (hidden) => page.evaluate(`(() => {
        for (const [k, v] of [['hidden', ${hidden}], ['visibilityState', '${hidden ? 'hidden' : 'visible'}']])
          Object.defineProperty(document, k, { value: v, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      })()`);
      await setHidden(true);
      await sleep(500);
      const a = (await screenshotStats(page)).img;
      await sleep(1500);
      const b = (await screenshotStats(page)).img;
      assert(changed(a, b) < 0.002, `the run went on unseen: ${(changed(a, b) * 100).toFixed(1)} % of the screen changed`);
      await setHidden(false);
      await sleep(1500);
      const c = (await screenshotStats(page)).img;
      assert(changed(b, c) > 0.02, 'the run did not go on when the page was shown again');
      noProblems(page);
      await page.close();
    }, bundleWhy);

    // The interactive way to a match: PLAY on the menu opens the platform (a new guest), its
    // tutorial closed with X, TOURNAMENTS on the game's start screen, PLAY on the free tournament's
    // card; then the run, steered by holds on the halves of the screen until the pursuers end it.
    let played = null;
    await test('bundle: a run steered with touch holds saves its score exactly once', async () => {
      await untilAFreeTournamentIsOpen(server, 300);
      const screen = PORTRAIT;
      const { width: w, height: h, dpr } = screen;
      const page = await phonePage(browser, screen);
      await page.navigate(server.url + '/');
      await firstFrame(page, 60000);
      const { play: menu } = await settledMenuPlay(page, dpr);
      await page.touch([[menu.x, menu.y]], 80);
      const [, user] = await page.waitConsole(/Guest account (\d+) registered/, 20000);
      await sleep(2000);
      await page.touch([[w * 0.9, h * 0.045]], 80); // the tutorial's X
      const tournaments = await until('the start screen with TOURNAMENTS', async () =>
        findColour((await screenshotStats(page)).img, TEAL, dpr, { tolerance: 12, rect: [0, 0.8, 1, 0.95] }), 15000, 250);
      const listsBefore = server.requests(/GET \/view_all_tournaments 200/).length;
      await page.touch([[tournaments.x, tournaments.y]], 80);
      const card = await openCardPlay(page, screen, server, listsBefore);
      const entries = server.requests(/GET \/enter_tournament 200/).length;
      const saves = server.requests(/POST \/save_game_scores/).length;
      await page.touch([[card.x, card.y]], 80);
      await until('the match entered', () => server.requests(/GET \/enter_tournament 200/).length === entries + 1, 15000);
      await sleep(1500);
      for (let i = 0; i < 40 && server.requests(/POST \/save_game_scores/).length === saves; ++i) {
        const left = i % 3 !== 2;
        await page.touch([[w * (left ? 0.2 : 0.8), h * 0.7]], 400 + (i % 4) * 150);
        await sleep(100);
      }
      await until('the score saved', () => server.requests(/POST \/save_game_scores 200/).length === saves + 1, 90000, 250);
      await sleep(3000); // a second save would have come by now
      assert(server.requests(/POST \/save_game_scores/).length === saves + 1, 'more than one save request');
      const rows = server.query(`SELECT m.saves, m.score FROM matches m WHERE m.user_id = ${user}`);
      assert(rows.length === 1 && rows[0][0] === '1' && Number(rows[0][1]) > 0, `matches of the guest: ${JSON.stringify(rows)}`);
      assert(server.count(`SELECT COUNT(*) FROM scores s JOIN matches m ON m.id = s.match_id WHERE m.user_id = ${user}`) === 1,
        'not exactly one stored score');
      noProblems(page);
      played = { page, user };
    }, bundleWhy);

    // The run's replay, recorded by the browser build, was played again by the server's native
    // build before the score was taken; the same replay verifies with the native command-line check.
    await test('bundle: fair play enforced, the server played the browser\'s replay again and took its score', async () => {
      assert(played, 'needs the run of the case before');
      const rows = server.query(`SELECT m.id, m.score, m.checked, m.secret, i.seed, r.verified, r.claimed_score,
          r.simulated_score, r.message, hex(r.replay), (SELECT s.score FROM scores s WHERE s.match_id = m.id)
        FROM matches m JOIN tournament_instances i ON i.id = m.instance_id JOIN replays r ON r.match_id = m.id
        WHERE m.user_id = ${played.user}`);
      assert(rows.length === 1, `replay checks of the guest's match: ${rows.length}`);
      const [match, score, checked, secret, seed, verified, claimed, simulated, message, hex, stored] = rows[0];
      // matches.checked marks a match whose replay was refused.
      assert(verified === '1' && message === 'verified' && checked === '0',
        `match ${match}: verified ${verified}, "${message}", refused mark ${checked}`);
      assert(Number(score) > 0 && claimed === score && simulated === score && stored === score,
        `match ${match}: score ${score}, claimed ${claimed}, simulated ${simulated}, stored ${stored}`);
      const file = path.join(server.dir, `match-${match}.replay`);
      fs.writeFileSync(file, Buffer.from(hex, 'hex'));
      const line = execFileSync(serverBin, ['--verify', file, '--seed', seed, '--secret', secret, '--score', score],
        { encoding: 'utf8' }).trim();
      assert(line.startsWith(`verified: score ${score} `), `quorvix-server --verify: ${line}`);
      console.log(`     match ${match}: score ${score}; ${line}`);
    }, bundleWhy);

    await test('bundle: after a reload the session and the game\'s coins are still there', async () => {
      assert(played, 'needs the run of the case before');
      const { page } = played;
      const before = await storedSettings(page);
      assert(Number(before.HIGHSCORE) > 0, `no best score stored after the run: ${JSON.stringify(before)}`);
      const guests = server.count('SELECT COUNT(*) FROM users');
      const registered = server.requests(/POST \/register_newuser/).length;
      await page.reload();
      await firstFrame(page, 60000);
      const { play: menu } = await settledMenuPlay(page, PORTRAIT.dpr);
      const signedIn = server.requests(/GET \/view_profile 200/).length;
      await page.touch([[menu.x, menu.y]], 80);
      // The stored session opens the platform: no new guest, the player's profile read with it.
      await until('the platform with the stored session', () => server.requests(/GET \/view_profile 200/).length > signedIn, 20000);
      assert(server.requests(/POST \/register_newuser/).length === registered, 'a new guest registered after the reload');
      assert(server.count('SELECT COUNT(*) FROM users') === guests, 'a new guest in the database');
      const after = await storedSettings(page);
      assert(after.VANTO_COINS === before.VANTO_COINS && after.HIGHSCORE === before.HIGHSCORE,
        `coins and best score ${JSON.stringify(before)} before the reload, ${JSON.stringify(after)} after`);
      noProblems(page);
      await page.close();
    }, bundleWhy);
  } finally {
    if (server) await server.stop();
  }
} finally {
  await browser.close();
}

const count = (s) => results.filter((r) => r.status === s).length;
console.log(`web: ${count('ok')} passed, ${count('FAIL')} failed, ${count('skip')} skipped`);
process.exit(count('FAIL') ? 1 : 0);
