// Debian's chromium, headless, driven over the DevTools protocol on a pipe (no port, no
// dependency): one browser per run, a fresh profile folder, a page per case.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// Software WebGL 2 (ANGLE over SwiftShader); nothing in the background that talks to the network.
export function chromiumArgs(profileDir) {
  const args = [
    '--headless=new',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-default-apps',
    '--disable-extensions',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-quic',
    '--mute-audio',
    '--autoplay-policy=user-gesture-required',
    '--disable-features=Translate,MediaRouter,OptimizationHints',
    `--user-data-dir=${profileDir}`,
    '--remote-debugging-pipe',
  ];
  // The sandbox needs an unprivileged user; as root chromium refuses to start with it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

export class Browser {
  static async launch({ extraArgs = [] } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vanto-chromium-'));
    const child = spawn(CHROMIUM, [...chromiumArgs(profile), ...extraArgs, 'about:blank'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
    });
    // However this process ends, the browser goes with it.
    process.on('exit', () => child.exitCode === null && child.kill('SIGKILL'));
    const b = new Browser(child, profile);
    await b.send('Target.setDiscoverTargets', { discover: true });
    return b;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    this.stderr = '';
    child.stderr.on('data', (d) => {
      this.stderr = (this.stderr + d).slice(-20000);
    });
    let buffered = '';
    child.stdio[4].on('data', (chunk) => {
      buffered += chunk.toString('utf8');
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        const msg = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        this.dispatch(msg);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    this.exited.then(() => {
      for (const { reject } of this.pending.values()) reject(new Error('chromium exited\n' + this.stderr));
      this.pending.clear();
    });
  }

  dispatch(msg) {
    if (msg.id !== undefined) {
      const p = this.pending.get(msg.id);
      if (!p) return;
      this.pending.delete(msg.id);
      if (msg.error) p.reject(new Error(`${p.method}: ${msg.error.message} ${msg.error.data || ''}`));
      else p.resolve(msg.result);
      return;
    }
    for (const l of this.listeners) l(msg);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(msg) + '\0');
    });
  }

  // A page in a browser context of its own (its own storage), with the protocol domains on.
  async newPage() {
    const { browserContextId } = await this.send('Target.createBrowserContext', { disposeOnDetach: true });
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId, browserContextId);
    await Promise.all(['Page.enable', 'Runtime.enable', 'Log.enable', 'Performance.enable'].map((m) => page.send(m)));
    return page;
  }

  async close() {
    const helpers = descendants(this.child.pid).map((p) => p.pid);
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
    } catch {}
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    await this.exited;
    // Its helper processes (zygote, renderers, GPU) end a moment after it.
    for (let i = 0; i < 50 && helpers.some((pid) => fs.existsSync(`/proc/${pid}`)); ++i) await sleep(100);
    // Its helper processes may still be writing there for a moment.
    try {
      fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (e) {
      console.error(`could not remove ${this.profile}: ${e.message}`);
    }
  }
}

export class Page {
  constructor(browser, sessionId, targetId, browserContextId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.browserContextId = browserContextId;
    this.console = []; // { type, text, t }
    this.problems = []; // uncaught exceptions, CSP and other browser errors
    this.waiters = new Set();
    browser.listeners.add((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === 'Runtime.consoleAPICalled') {
        const text = msg.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
        // t: when the page logged it (the renderer's clock, ms since the epoch).
        for (const line of text.split('\n')) this.console.push({ type: msg.params.type, text: line, t: msg.params.timestamp });
      } else if (msg.method === 'Runtime.exceptionThrown') {
        const d = msg.params.exceptionDetails;
        this.problems.push(`exception: ${d.exception?.description || d.text}`);
      } else if (msg.method === 'Log.entryAdded' && msg.params.entry.level === 'error') {
        const e = msg.params.entry;
        this.problems.push(`${e.source}: ${e.text}${e.url ? ' ' + e.url : ''}`);
      }
      for (const w of this.waiters) w(msg);
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // The phone's screen: CSS size, device pixel ratio, touch.
  async emulate({ width, height, dpr = 1, mobile = true, touch = true }) {
    await this.send('Emulation.setDeviceMetricsOverride', {
      width,
      height,
      deviceScaleFactor: dpr,
      mobile,
      screenWidth: width,
      screenHeight: height,
      screenOrientation: width > height ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
    });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: touch, maxTouchPoints: 5 });
  }

  // Runs before any script of each document the page loads.
  addInitScript(source) {
    return this.send('Page.addScriptToEvaluateOnNewDocument', { source });
  }

  async navigate(url, timeoutMs = 30000) {
    const loaded = this.waitEvent('Page.loadEventFired', timeoutMs);
    const r = await this.send('Page.navigate', { url });
    if (r.errorText) throw new Error(`navigate ${url}: ${r.errorText}`);
    await loaded;
  }

  async reload(timeoutMs = 30000) {
    const loaded = this.waitEvent('Page.loadEventFired', timeoutMs);
    await this.send('Page.reload', { ignoreCache: false });
    await loaded;
  }

  waitEvent(method, timeoutMs) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiters.delete(w);
        reject(new Error(`no ${method} within ${timeoutMs} ms`));
      }, timeoutMs);
      const w = (msg) => {
        if (msg.method !== method) return;
        clearTimeout(timer);
        this.waiters.delete(w);
        resolve(msg.params);
      };
      this.waiters.add(w);
    });
  }

  async evaluate(expression, { awaitPromise = true } = {}) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`evaluate ${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  // Waits for a console line matching `re` (a RegExp), looking at lines already seen from index
  // `from` on; returns the match.
  async waitConsole(re, timeoutMs = 30000, from = 0) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      for (let i = from; i < this.console.length; ++i) {
        const m = this.console[i].text.match(re);
        if (m) return m;
      }
      if (Date.now() > deadline) {
        const tail = this.console.slice(-15).map((l) => '  ' + l.text).join('\n');
        throw new Error(`no console line matching ${re} within ${timeoutMs} ms; last lines:\n${tail}`);
      }
      await sleep(50);
    }
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  // A finger (CSS pixels) down for `holdMs`, then up.
  async touch(points, holdMs = 60) {
    const tp = points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 }));
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: tp });
    await sleep(holdMs);
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async close() {
    await this.browser.send('Target.closeTarget', { targetId: this.targetId }).catch(() => {});
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The processes under `rootPid` with their --type (renderer, gpu-process, zygote, ...) and RSS.
export function descendants(rootPid) {
  const out = [];
  const read = (f) => {
    try {
      return fs.readFileSync(f, 'utf8');
    } catch {
      return '';
    }
  };
  const walk = (pid) => {
    for (const k of read(`/proc/${pid}/task/${pid}/children`).trim().split(/\s+/).filter(Boolean)) {
      const type = (read(`/proc/${k}/cmdline`).match(/--type=([a-z-]+)/) || [, 'other'])[1];
      const rss = Number((read(`/proc/${k}/status`).match(/VmRSS:\s+(\d+) kB/) || [, 0])[1]) * 1024;
      out.push({ pid: Number(k), type, rss });
      walk(k);
    }
  };
  walk(rootPid);
  return out;
}
