// Prints the web build's figures (a measurement, not a test): the bundle's size compressed, the
// time from navigation to the first drawn frame in headless chromium on loopback, and the page's
// memory. Each load is in a fresh browser context (nothing cached).
//
//   node tests/web/figures.mjs --server BIN --dir DIR [--runs N] [--query '?...']
//        [--vanto BIN --sim R]   the simulation's speed: R bot runs on seed 7 in the page
//                                (?autoplay=1&seed=7&runs=R) and in the native program
import { spawn } from 'node:child_process';
import readline from 'node:readline';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { Browser, descendants, sleep } from './cdp.mjs';
import { PORTRAIT, FIRST_FRAME_HOOK, Server, until } from './harness.mjs';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
if (!args.server || !args.dir) {
  console.error('usage: figures.mjs --server BIN --dir DIR [--runs N] [--query ?...]');
  process.exit(2);
}
const runs = Number(args.runs || 7);
const MB = (n) => (n >= 1024 * 1024 ? (n / 1024 / 1024).toFixed(2) + ' MB' : (n / 1024).toFixed(1) + ' KB');

// The bundle: what a browser downloads, plain and gzip -9 (what .gz files next to them would be).
let plain = 0, packed = 0;
const files = [];
for (const f of fs.readdirSync(args.dir).sort()) {
  if (!/\.(wasm|js|data|html|css)$/.test(f)) continue;
  const bytes = fs.readFileSync(path.join(args.dir, f));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  plain += bytes.length;
  packed += gz;
  files.push(`${f} ${MB(bytes.length)} (gzip ${MB(gz)})`);
}
console.log(`bundle ${args.dir}: ${MB(plain)}, gzip -9 ${MB(packed)} [${files.join('; ')}]`);

const server = await Server.start({ bin: args.server, webDir: args.dir, extraArgs: ['--quiet'] });
const browser = await Browser.launch();
try {
  const times = [];
  let last = null;
  for (let i = 0; i < runs; ++i) {
    if (last) await last.close();
    const page = await browser.newPage();
    await page.emulate(PORTRAIT);
    await page.addInitScript(FIRST_FRAME_HOOK);
    await page.navigate(server.url + '/' + (args.query || ''), 120000);
    const t = await until('the first drawn frame',
      () => page.evaluate(`performance.getEntriesByName('vanto-first-frame')[0]?.startTime ?? 0`), 120000);
    times.push(t);
    last = page;
  }
  times.sort((a, b) => a - b);
  console.log(`navigation to the first drawn frame (${PORTRAIT.name} @${PORTRAIT.dpr}, ${runs} cold loads): ` +
    `median ${times[runs >> 1].toFixed(0)} ms, min ${times[0].toFixed(0)} ms, max ${times[runs - 1].toFixed(0)} ms`);

  await sleep(3000); // the page settled on its first screen
  const { metrics } = await last.send('Performance.getMetrics');
  const metric = (n) => metrics.find((m) => m.name === n)?.value ?? 0;
  const wasm = await last.evaluate(`(() => {
    try { if (typeof wasmMemory !== 'undefined') return wasmMemory.buffer.byteLength; } catch {}
    try { if (typeof Module !== 'undefined' && Module.HEAP8) return Module.HEAP8.length; } catch {}
    return 0;
  })()`);
  const procs = descendants(browser.child.pid);
  const renderer = procs.filter((p) => p.type === 'renderer').reduce((m, p) => Math.max(m, p.rss), 0);
  const gpu = procs.filter((p) => p.type === 'gpu-process').reduce((s, p) => s + p.rss, 0);
  console.log(`page memory after 3 s: JS heap used ${MB(metric('JSHeapUsedSize'))} (of ${MB(metric('JSHeapTotalSize'))}), ` +
    `wasm memory ${MB(wasm)}, sum ${MB(metric('JSHeapUsedSize') + wasm)}; renderer process RSS ${MB(renderer)}, ` +
    `GPU process RSS ${MB(gpu)} (SwiftShader draws there)`);

  if (args.sim) {
    // Steps of runs 2..R over the time from run 1's line to run R's: start-up and loading left
    // out. The best of three pages.
    const R = Number(args.sim);
    const rate = (lines) => {
      const steps = lines.slice(1).reduce((n, l) => n + Number(l.text.match(/steps (\d+)/)[1]), 0);
      return steps / ((lines[lines.length - 1].t - lines[0].t) / 1000);
    };
    const re = /^run (\d+): .*steps (\d+)/;
    let web = 0, page = null;
    for (let i = 0; i < 3; ++i) {
      if (page) await page.close();
      page = await browser.newPage();
      await page.navigate(`${server.url}/?autoplay=1&seed=7&runs=${R}`, 120000);
      await page.waitConsole(new RegExp(`^run ${R}: `), 600000);
      web = Math.max(web, rate(page.console.filter((l) => re.test(l.text))));
    }
    // The native program writes its lines at exit (a pipe is block-buffered): so R runs against
    // one, each timed whole, the difference being R - 1 runs' steps.
    let native = NaN, same = 'not compared';
    if (args.vanto) {
      const timed = async (runs) => {
        const data = fs.mkdtempSync('/tmp/vanto-sim-');
        const t0 = process.hrtime.bigint();
        const child = spawn(args.vanto, ['--headless', '--autoplay', '--seed', '7', '--runs', String(runs)], {
          stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, VANTO_DATA_DIR: data } });
        let steps = 0;
        const lines = [];
        readline.createInterface({ input: child.stdout }).on('line', (text) => {
          const m = text.match(re);
          if (m) {
            steps += Number(m[2]);
            lines.push(text);
          }
        });
        await new Promise((r) => child.on('exit', r));
        fs.rmSync(data, { recursive: true, force: true });
        return { steps, lines, s: Number(process.hrtime.bigint() - t0) / 1e9 };
      };
      // The machine may be shared: the quickest of three of each.
      const best = async (runs) => {
        let b = null;
        for (let i = 0; i < 3; ++i) {
          const t = await timed(runs);
          if (!b || t.s < b.s) b = t;
        }
        return b;
      };
      const one = await best(1), all = await best(R);
      native = (all.steps - one.steps) / (all.s - one.s);
      const webLines = page.console.filter((l) => re.test(l.text)).map((l) => l.text);
      same = JSON.stringify(webLines) === JSON.stringify(all.lines) ? 'the same run lines (scores, coins, steps)' : 'DIFFERENT run lines';
    }
    console.log(`simulation, ${R} bot runs on seed 7: browser ${web.toFixed(0)} steps/s, native ${native.toFixed(0)} steps/s, ` +
      `ratio ${(web / native).toFixed(2)} (goal at least 0.5); ${same}`);
  }
} finally {
  await browser.close();
  await server.stop();
}
