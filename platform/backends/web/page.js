// The page around the program: its options from the query string, the canvas scaled 4:3, the
// keys, on-screen buttons and gamepads, the speaker's AudioWorklet, the font, and one line on the page
// for whatever goes wrong. The C++ side reaches all of it through Module.whirlbeak.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas ? canvas.getContext('2d', { alpha: false }) : null;
  const FONT_DIR = '/usr/share/hershey-fonts';
  const FONT = 'rowmant.jhf';

  const page = {
    running: false,
    ended: false,
    exitStatus: null,
    firstPicture: null,  // ms after navigation (performance.now) of the first picture
    pictures: 0,
    wake: null,
    // edges: the tone edges the worklet played, while the trace goes to the console (watch).
    audio: { wanted: false, ctx: null, node: null, failed: false, muted: false, watch: false,
             edges: [], underruns: 0, dropped: 0, error: null },
    // Called once per picture and at every poll of the keys: a place for other input devices
    // (a gamepad's buttons) to type into the program through page.key().
    inputPollers: [],
  };

  function say(line, ended) {
    const s = $('status');
    if (!s) return;
    s.textContent = line;
    s.className = ended ? 'end' : '';
  }

  // ---- options ----

  // The program's own option names: ?keys=ENTER%20wait:500&volume=30&trace=console.
  function argumentsFromQuery(search) {
    const args = [];
    const files = ['wav', 'screenshot', 'keys-file', 'record', 'gif'];
    new URLSearchParams(search).forEach((value, name) => {
      if (name === 'trace') {
        if (value !== 'console')
          throw new Error('trace: the page writes its trace only to the console; accepted: trace=console');
        args.push('--trace=/dev/stdout');
        page.audio.watch = true;
      } else if (files.includes(name)) {
        throw new Error(name + ': the page reads and writes no files');
      } else {
        args.push(value === '' ? '--' + name : '--' + name + '=' + value);
      }
    });
    return args;
  }

  try {
    Module['arguments'] = argumentsFromQuery(location.search);
  } catch (e) {
    Module['noInitialRun'] = true;
    say('whirlbeak: ' + e.message);
    console.error('whirlbeak: ' + e.message);
  }

  Module['print'] = (line) => console.log(line);
  Module['printErr'] = (line) => {
    // A gamepad that came or went is news, not trouble.
    const news = /^whirlbeak: (gamepad|controller) /.test(line);
    if (news) console.info(line);
    else if (/^whirlbeak: warning: /.test(line)) console.warn(line);
    else console.error(line);
    say(line, news);
  };
  Module['onExit'] = (status) => {
    page.running = false;
    page.ended = true;
    page.exitStatus = status;
    if (status === 0) say('The game has ended. Reload the page to play again.', true);
  };
  Module['onAbort'] = (what) => {
    page.running = false;
    page.ended = true;
    const line = 'whirlbeak: the program stopped: ' + what;
    say(line);
  };
  if (typeof WebAssembly !== 'object') say('whirlbeak: this browser cannot run WebAssembly');

  // The font is fetched beside the page; without it the title falls back to the 8x8 font and
  // the program says so itself.
  Module['preRun'] = [function () {
    addRunDependency('font');
    fetch(FONT)
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error('HTTP ' + r.status))))
      .then((data) => {
        FS.mkdirTree(FONT_DIR);
        FS.writeFile(FONT_DIR + '/' + FONT, new Uint8Array(data));
      })
      .catch(() => {})
      .finally(() => removeRunDependency('font'));
  }];

  // ---- the picture ----

  function stage() { return $('stage'); }

  // The largest whole multiple of 640x480 that fits, else the largest 4:3 box that does.
  function fit() {
    if (!canvas) return;
    const st = stage();
    const pad = $('pad');
    let w = st.clientWidth, h = st.clientHeight;
    if (pad && getComputedStyle(pad).display !== 'none') {
      if (getComputedStyle(st).flexDirection === 'column') h -= pad.offsetHeight + 12;
      else w -= pad.offsetWidth + 12;
    }
    const s = Math.min(w / 640, h / 480);
    const k = s >= 1 ? Math.floor(s) : Math.max(s, 0.1);
    canvas.style.width = Math.floor(640 * k) + 'px';
    canvas.style.height = Math.floor(480 * k) + 'px';
  }

  function toggleFullscreen() {
    const app = $('app');
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (app && app.requestFullscreen) app.requestFullscreen().catch(() => {});
  }

  // ---- keys ----

  // Calls f with a copy of the text on the program's stack.
  function withString(text, f) {
    const sp = stackSave();
    const n = lengthBytesUTF8(text) + 1;
    const p = stackAlloc(n);
    stringToUTF8(text, p, n);
    const r = f(p);
    stackRestore(sp);
    return r;
  }

  function keyCode(code, mods, ch) {
    return withString(code, (p) => _whirlbeak_key_down(p, mods, ch));
  }

  // A press by KeyboardEvent.code; returns 1 (typed), 2 (full screen) or 0 (nothing).
  page.key = function (code, mods, ch) {
    resumeAudio();
    if (!page.running) return 0;
    const r = keyCode(code, mods || 0, ch || 0);
    if (r === 1 && page.wake) page.wake();
    return r;
  };

  function modsOf(e) {
    return (e.altKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.shiftKey ? 4 : 0) |
      (e.getModifierState && e.getModifierState('NumLock') ? 8 : 0) | (e.metaKey ? 16 : 0);
  }

  window.addEventListener('keydown', (e) => {
    const ch = e.key && e.key.length === 1 ? e.key.charCodeAt(0) : 0;
    const r = page.key(e.code, modsOf(e), ch);
    if (r === 2) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
    } else if (r === 1 && !e.ctrlKey && !e.metaKey) {
      e.preventDefault();  // no scrolling, no browser help on F1; the browser keeps its shortcuts
    }
  });

  // On-screen keys: a press types once, a held press repeats like a keyboard.
  function bindPad() {
    const pad = $('pad');
    if (!pad) return;
    for (const b of pad.querySelectorAll('button[data-code]')) {
      let timer = null;
      const stop = () => { clearTimeout(timer); timer = null; b.classList.remove('down'); };
      const press = () => page.key(b.dataset.code, 0, 0);
      b.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        b.classList.add('down');
        press();
        clearTimeout(timer);
        const again = () => { press(); timer = setTimeout(again, 80); };
        timer = setTimeout(again, 400);
      });
      for (const ev of ['pointerup', 'pointercancel', 'pointerleave']) b.addEventListener(ev, stop);
      b.addEventListener('contextmenu', (e) => e.preventDefault());
    }
  }

  function bindPage() {
    const touch = 'ontouchstart' in window || (window.matchMedia && matchMedia('(pointer: coarse)').matches);
    if (touch) document.body.classList.add('touch');
    bindPad();
    const full = $('full');
    if (full) full.addEventListener('click', () => { resumeAudio(); toggleFullscreen(); });
    const mute = $('mute');
    if (mute) mute.addEventListener('click', () => {
      resumeAudio();
      page.audio.muted = !page.audio.muted;
      mute.setAttribute('aria-pressed', String(page.audio.muted));
      mute.textContent = page.audio.muted ? 'Unmute' : 'Mute';
      if (page.audio.node) page.audio.node.port.postMessage({ mute: page.audio.muted });
    });
    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', fit);
    fit();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bindPage);
  else bindPage();

  // ---- gamepads ----

  // The gamepads in use, by their index in navigator.getGamepads(): the id each had when it
  // came.
  const gamepads = { on: false, known: new Map() };

  page.gamepads = function (on) {
    gamepads.on = on;
    if (!on) gamepads.known.clear();
  };

  // Hands each gamepad's state to the program, which types what changed; says when one came
  // or went. Wakes a sleeping wait when a keystroke was typed.
  function pollGamepads() {
    if (!gamepads.on || !page.running || !navigator.getGamepads) return;
    let list = [];
    try {
      list = Array.from(navigator.getGamepads() || []);
    } catch (e) {
      return;  // not allowed here (a permissions policy)
    }
    let typed = false;
    const here = new Set();
    for (const gp of list) {
      if (!gp || !gp.connected) continue;
      const seen = gamepads.known.get(gp.index);
      if (seen !== undefined && seen !== gp.id) gone(gp.index);
      if (!gamepads.known.has(gp.index)) {
        gamepads.known.set(gp.index, gp.id);
        withString(gp.id, (p) => _whirlbeak_pad_connected(gp.index, p, gp.mapping === 'standard' ? 1 : 0));
      }
      here.add(gp.index);
      if (gp.mapping !== 'standard') continue;
      gp.buttons.forEach((b, i) => {
        if (_whirlbeak_pad_button(gp.index, i, b.pressed ? 1 : 0)) typed = true;
      });
      for (let i = 0; i < 2 && i < gp.axes.length; ++i)
        if (_whirlbeak_pad_axis(gp.index, i, gp.axes[i])) typed = true;
    }
    for (const index of Array.from(gamepads.known.keys()))
      if (!here.has(index)) gone(index);
    if (typed && page.wake) page.wake();
  }

  function gone(index) {
    gamepads.known.delete(index);
    _whirlbeak_pad_disconnected(index);
  }
  page.inputPollers.push(pollGamepads);

  // ---- sound ----

  function resumeAudio() {
    const c = page.audio.ctx;
    if (c && c.state === 'suspended') c.resume().catch(() => {});
  }

  async function startAudio() {
    const a = page.audio;
    if (!a.wanted || a.ctx || a.failed || page.ended) return;
    try {
      a.ctx = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
      await a.ctx.audioWorklet.addModule('worklet.js');
      if (page.ended) return;
      const node = new AudioWorkletNode(a.ctx, 'whirlbeak-speaker',
        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
      node.port.onmessage = (e) => {
        const m = e.data;
        for (const edge of m.edges) a.edges.push(edge);
        a.underruns = m.underruns;
        a.dropped = m.dropped;
      };
      node.port.postMessage({ mute: a.muted, watch: a.watch });
      node.connect(a.ctx.destination);
      a.node = node;
    } catch (e) {
      a.failed = true;
      a.error = String(e && e.message || e);
    }
  }

  // ---- what the C++ side calls ----

  page.open = function () {
    if (!context) return false;
    page.running = true;
    fit();
    return true;
  };
  page.close = function () {
    page.running = false;
  };
  page.present = function (ptr, x, y, w, h) {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4);
    context.putImageData(new ImageData(pixels, w, h), x, y);
    if (page.pictures++ === 0) {
      page.firstPicture = performance.now();
      setTimeout(startAudio, 0);  // the context's start-up would delay the first picture
    }
  };
  page.pollInput = function () {
    for (const poll of page.inputPollers) poll();
  };
  page.sleep = function (ms, then) {
    const done = () => {
      clearTimeout(timer);
      clearInterval(padTimer);
      page.wake = null;
      then();
    };
    const timer = setTimeout(done, ms);
    // The Gamepad API has no events for buttons: while the program sleeps, the gamepads are
    // looked at about once a frame of the display, so that a press ends a wait for a key.
    const padTimer = gamepads.on ? setInterval(pollGamepads, 16) : null;
    page.wake = done;
  };
  page.audioOpen = function () {
    if (typeof AudioContext !== 'function' || typeof AudioWorkletNode !== 'function') return false;
    page.audio.wanted = true;
    if (page.pictures > 0) setTimeout(startAudio, 0);
    return true;
  };
  page.audioState = function () {
    const a = page.audio;
    if (a.failed) return 2;
    return a.node && a.ctx.state === 'running' ? 1 : 0;
  };
  page.audioPlay = function (ptr, n, first) {
    const samples = HEAP16.slice(ptr >> 1, (ptr >> 1) + n);
    page.audio.node.port.postMessage({ first: first, samples: samples }, [samples.buffer]);
  };
  page.audioClose = function () {
    const a = page.audio;
    a.wanted = false;
    if (a.node) a.node.port.postMessage({ flush: true });
  };

  Module['whirlbeak'] = page;
})();
