// What the browser cases share: a quorvix-server serving a web folder on loopback with its own
// database, queries of that database, the phone screens, and finding the PLAY button on a screenshot.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { decodePng, pixelStats } from './png.mjs';

export const PORTRAIT = { name: 'portrait 412x915', width: 412, height: 915, dpr: 2.625 };
export const LANDSCAPE = { name: 'landscape 915x412', width: 915, height: 412, dpr: 2.625 };

// The PLAY button's green (the menu's and the probe's).
export const PLAY_GREEN = [0x2b, 0xc4, 0x8a];

// Marks the first frame that drew anything: the first WebGL draw call (a clear alone does not
// count), then the next animation frame (the drawn one has been handed to the compositor by then). performance.getEntriesByName
// ('vanto-first-frame')[0].startTime is then the time from the navigation's start.
export const FIRST_FRAME_HOOK = `(() => {
  let marked = false;
  const mark = () => {
    if (marked) return;
    marked = true;
    requestAnimationFrame(() => performance.mark('vanto-first-frame'));
  };
  for (const C of [self.WebGL2RenderingContext, self.WebGLRenderingContext]) {
    if (!C) continue;
    for (const f of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced', 'drawRangeElements']) {
      const orig = C.prototype[f];
      if (!orig) continue;
      C.prototype[f] = function (...a) { mark(); return orig.apply(this, a); };
    }
  }
})();`;

export class Server {
  static async start({ bin, webDir, extraArgs = [] }) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vanto-web-'));
    const db = path.join(dir, 'quorvix.db');
    const child = spawn(bin, ['--port', '0', '--db', db, '--web', webDir, ...extraArgs], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    process.on('exit', () => child.exitCode === null && child.kill('SIGKILL'));
    const s = new Server(child, dir, db);
    const first = await new Promise((resolve, reject) => {
      const rl = readline.createInterface({ input: child.stdout });
      rl.once('line', resolve);
      child.once('exit', (code) => reject(new Error(`quorvix-server exited (${code}):\n${s.log.join('\n')}`)));
    });
    const m = first.match(/^listening (http:\/\/\S+)$/);
    if (!m) throw new Error(`quorvix-server said: ${first}`);
    s.url = m[1];
    return s;
  }

  constructor(child, dir, db) {
    this.child = child;
    this.dir = dir;
    this.db = db;
    this.log = [];
    readline.createInterface({ input: child.stderr }).on('line', (l) => this.log.push(l));
    this.exited = new Promise((resolve) => child.on('exit', resolve));
  }

  // Rows of a query on the server's SQLite file, as arrays of strings.
  query(sql) {
    const out = execFileSync('sqlite3', ['-separator', '\t', this.db, sql], { encoding: 'utf8' });
    return out.split('\n').filter((l) => l.length).map((l) => l.split('\t'));
  }
  count(sql) {
    return Number(this.query(sql)[0][0]);
  }
  // Access-log lines ("POST /save_game_scores 200") seen so far.
  requests(re) {
    return this.log.filter((l) => re.test(l));
  }

  async stop() {
    if (this.child.exitCode === null) this.child.kill('SIGTERM');
    await this.exited;
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// With WEB_TEST_SHOTS=DIR every screenshot a case takes is also written there, to look at.
let shots = 0;
export async function screenshotStats(page) {
  const png = await page.screenshot();
  if (process.env.WEB_TEST_SHOTS) {
    fs.mkdirSync(process.env.WEB_TEST_SHOTS, { recursive: true });
    fs.writeFileSync(path.join(process.env.WEB_TEST_SHOTS, `shot-${String(++shots).padStart(3, '0')}.png`), png);
  }
  const img = decodePng(png);
  return { img, stats: pixelStats(img) };
}

// The centre (CSS pixels) and size (device pixels) of the pixels of `colour` (within `tolerance`
// a channel) on a screenshot; null when there are fewer than `minPixels`.
// `rect`: where to look, as fractions of the image [x0, y0, x1, y1].
export function findColour(img, colour, dpr, { tolerance = 24, minPixels = 500, rect = [0, 0, 1, 1] } = {}) {
  let n = 0, sx = 0, sy = 0;
  const [x0, y0, x1, y1] = [rect[0] * img.width, rect[1] * img.height, rect[2] * img.width, rect[3] * img.height].map(Math.round);
  for (let y = y0; y < y1; ++y)
    for (let x = x0; x < x1; ++x) {
      const o = (y * img.width + x) * 4;
      if (Math.abs(img.pixels[o] - colour[0]) <= tolerance && Math.abs(img.pixels[o + 1] - colour[1]) <= tolerance &&
          Math.abs(img.pixels[o + 2] - colour[2]) <= tolerance) {
        ++n;
        sx += x;
        sy += y;
      }
    }
  if (n < minPixels) return null;
  return { x: sx / n / dpr, y: sy / n / dpr, pixels: n };
}

// The share of pixels that differ (by more than 24 in a channel) between two screenshots.
export function changed(a, b) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let n = 0;
  for (let i = 0; i < a.pixels.length; i += 4)
    if (Math.abs(a.pixels[i] - b.pixels[i]) > 24 || Math.abs(a.pixels[i + 1] - b.pixels[i + 1]) > 24 ||
        Math.abs(a.pixels[i + 2] - b.pixels[i + 2]) > 24)
      ++n;
  return n / (a.width * a.height);
}

// Uncaught exceptions and errors the browser reports (failed loads, CSP violations), other than
// its asking for a favicon.
export function pageProblems(page) {
  return page.problems.filter((p) => !/favicon/.test(p));
}

export async function until(what, fn, timeoutMs = 20000, everyMs = 100) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

export function assert(cond, message) {
  if (!cond) throw new Error(message);
}
