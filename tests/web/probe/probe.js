// A stand-in for the browser build while it is not there: the same kinds of work on the same
// origin (WebGL 2 drawing, touch, fetch to the API, IndexedDB), so that the server's web files
// and the browser harness are proven on their own. Screens: menu (PLAY) -> platform (ENTER) ->
// run (hold the left or right half to steer; ends after 1.5 s of holds) -> platform.
'use strict';

const canvas = document.getElementById('canvas');
const gl = canvas.getContext('webgl2', { antialias: false });
const log = (...a) => console.log('probe:', ...a);
const PLAY = [0.3, 0.6, 0.7, 0.7]; // x0 y0 x1 y1, fractions of the viewport

let screen = 'menu';
let session = null; // { token, refresh, userId }
let coins = 0;
let run = null; // { match, x, held, started }
const fingers = new Map(); // identifier -> 'left' | 'right'

// --- storage: one IndexedDB object store, written through on each change
function openDb() {
  return new Promise((resolve, reject) => {
    const r = indexedDB.open('vanto-probe', 1);
    r.onupgradeneeded = () => r.result.createObjectStore('kv');
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}
async function store(key, value) {
  const db = await openDb();
  await new Promise((resolve, reject) => {
    const tx = db.transaction('kv', 'readwrite');
    tx.objectStore('kv').put(value, key);
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  });
  db.close();
}
async function load(key) {
  const db = await openDb();
  const v = await new Promise((resolve, reject) => {
    const r = db.transaction('kv').objectStore('kv').get(key);
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  db.close();
  return v;
}

// --- the API, on the origin that served the page
async function api(method, path, body) {
  const headers = { 'Content-Type': 'application/json' };
  if (session) headers.Authorization = 'Bearer ' + session.token;
  const r = await fetch(path, { method, headers, body: body ? JSON.stringify(body) : undefined, redirect: 'error' });
  const j = await r.json();
  if (!r.ok || j.success !== 'true') throw new Error(`${path}: ${r.status} ${j.message}`);
  return j;
}

// --- drawing: rectangles through a GLSL ES 3.00 program
const program = (() => {
  if (!gl) return null;
  const vs = `#version 300 es
    uniform vec4 rect; // x0 y0 x1 y1 in 0..1, y down
    void main() {
      vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
      vec2 p = mix(rect.xy, rect.zw, c);
      gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
    }`;
  const fs = `#version 300 es
    precision highp float;
    uniform vec3 colour;
    out vec4 frag;
    void main() { frag = vec4(colour, 1.0); }`;
  const p = gl.createProgram();
  for (const [type, src] of [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]]) {
    const s = gl.createShader(type);
    gl.shaderSource(s, src);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) console.error('probe: shader', gl.getShaderInfoLog(s));
    gl.attachShader(p, s);
  }
  gl.linkProgram(p);
  return p;
})();

function rect(r, colour) {
  gl.uniform4fv(gl.getUniformLocation(program, 'rect'), r);
  gl.uniform3fv(gl.getUniformLocation(program, 'colour'), colour);
  gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
}

function frame() {
  const dpr = window.devicePixelRatio || 1;
  const w = Math.round(innerWidth * dpr), h = Math.round(innerHeight * dpr);
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
  }
  gl.viewport(0, 0, w, h);
  gl.useProgram(program);
  if (screen === 'menu') {
    gl.clearColor(0.06, 0.12, 0.25, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    rect([0.1, 0.15, 0.9, 0.25], [0.95, 0.55, 0.1]);
    rect(PLAY, [43 / 255, 196 / 255, 138 / 255]); // the menu's PLAY green
  } else if (screen === 'platform') {
    gl.clearColor(0.12, 0.25, 0.06, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    rect([0.05, 0.05, 0.95, 0.12], [0.9, 0.9, 0.9]);
    rect(PLAY, [0.95, 0.85, 0.1]);
  } else {
    gl.clearColor(0.3, 0.3, 0.32, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    const steer = [...fingers.values()];
    const dir = (steer.includes('right') ? 1 : 0) - (steer.includes('left') ? 1 : 0);
    if (steer.length) run.held += 1;
    run.x = Math.min(0.9, Math.max(0.1, run.x + dir * 0.01));
    rect([run.x - 0.05, 0.75, run.x + 0.05, 0.85], [0.9, 0.1, 0.1]);
    if (!run.ending && run.heldMs() >= 1500) endRun();
  }
  requestAnimationFrame(frame);
}

async function endRun() {
  run.ending = true;
  const score = run.held * 10;
  try {
    await api('POST', '/save_game_scores', { token: run.match, score: String(score) });
    coins += run.held;
    await store('coins', coins);
    log(`score saved score=${score} coins=${coins}`);
  } catch (e) {
    console.error('probe: score not saved:', e.message);
  }
  run = null;
  fingers.clear();
  screen = 'platform';
}

// --- input: taps on the buttons, holds on the halves during a run
const inside = (r, x, y) => x >= r[0] * innerWidth && x <= r[2] * innerWidth && y >= r[1] * innerHeight && y <= r[3] * innerHeight;

async function tap(x, y) {
  if (!inside(PLAY, x, y)) return;
  try {
    if (screen === 'menu') {
      const j = await api('POST', '/register_newuser?appGameUid=vanto', { device_token: 'probe-' + Math.random(), device_type: 'web' });
      session = { token: j.data.token, refresh: j.data.refresh, userId: j.data.userId };
      await store('session', session);
      log(`guest user=${session.userId}`);
      screen = 'platform';
      log('screen platform');
    } else if (screen === 'platform') {
      const j = await api('GET', '/enter_practice?appGameUid=vanto');
      let heldMs = 0, since = null;
      run = {
        match: j.data.token, x: 0.5, held: 0,
        heldMs: () => heldMs + (since !== null ? performance.now() - since : 0),
        press: () => { if (since === null) since = performance.now(); },
        release: () => { if (since !== null && fingers.size === 0) { heldMs += performance.now() - since; since = null; } },
      };
      screen = 'run';
      log('screen run');
    }
  } catch (e) {
    console.error('probe:', e.message);
  }
}

canvas.addEventListener('touchstart', (e) => {
  e.preventDefault();
  for (const t of e.changedTouches) {
    if (screen === 'run') {
      fingers.set(t.identifier, t.clientX < innerWidth / 2 ? 'left' : 'right');
      run.press();
    } else tap(t.clientX, t.clientY);
  }
}, { passive: false });
const lift = (e) => {
  e.preventDefault();
  for (const t of e.changedTouches) fingers.delete(t.identifier);
  if (run) run.release();
};
canvas.addEventListener('touchend', lift, { passive: false });
canvas.addEventListener('touchcancel', lift, { passive: false });
canvas.addEventListener('mousedown', (e) => { if (screen !== 'run') tap(e.clientX, e.clientY); });

(async () => {
  if (!gl) {
    console.error('probe: no webgl2');
    return;
  }
  log(`webgl ${gl.getParameter(gl.VERSION)} ${gl.getParameter(gl.SHADING_LANGUAGE_VERSION)}`);
  log(`viewport ${innerWidth}x${innerHeight} dpr=${devicePixelRatio} touch=${navigator.maxTouchPoints}`);
  session = (await load('session')) || null;
  coins = (await load('coins')) || 0;
  if (session) {
    try {
      const j = await api('GET', '/show_credit');
      screen = 'platform';
      log(`session user=${session.userId} coins=${coins} balance=${JSON.stringify(j.data ?? j.balance ?? null)}`);
    } catch (e) {
      console.error('probe: stored session refused:', e.message);
      session = null;
    }
  }
  log(`screen ${screen}`);
  requestAnimationFrame(frame);
})();
