// The page around the program: its options from the query string, the canvas scaled 4:3, the
// keys, the font, a hidden page's pause, and one line on the page for whatever goes wrong. The
// C++ side reaches all of it through Module.whirlbeak; the page's other scripts (sound,
// gamepads, touch controls, sharing) add to it.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  // Drawn in software: a few small boxes a frame cost less so than as uploads to the GPU.
  // Desynchronized: each picture goes to the display as it is drawn, not through the page's
  // compositor, whose frames would cost more than the picture's few boxes (a browser without
  // the mode draws as before).
  const context = canvas
    ? canvas.getContext('2d', { alpha: false, willReadFrequently: true, desynchronized: true })
    : null;
  const FONT_DIR = '/usr/share/hershey-fonts';
  const FONT = 'rowmant.jhf';
  // The keys of the session, as the desktop's --record writes them (page_share.js reads it).
  const RECORDING = '/dev/recording';

  const page = {
    running: false,
    ended: false,
    exitStatus: null,
    firstPicture: null,  // ms after navigation (performance.now) of the first picture
    pictures: 0,
    wake: null,
    hidden: document.hidden,  // the page is hidden: the program's clock is held
    held: null,          // the wait that ended while hidden, to go on with when shown
    recorded: [],        // the bytes the recorder wrote so far
    // edges: the tone edges the worklet played, while the trace goes to the console (watch).
    // holds: why the context is suspended by the page (hidden, muted, silent).
    audio: { wanted: false, ctx: null, node: null, failed: false, muted: false, watch: false,
             edges: [], underruns: 0, dropped: 0, error: null, lastTone: 0,
             holds: new Set(document.hidden ? ['hidden'] : []) },
    // Called once per picture and at every poll of the keys: a place for other input devices
    // (a gamepad's buttons) to type into the program through page.key().
    inputPollers: [],
    problems: 0,         // lines said about trouble in the page's own scripts
  };

  function say(line, ended) {
    const s = $('status');
    if (!s) return;
    s.textContent = line;
    s.className = ended ? 'end' : '';
  }
  page.say = say;

  // Trouble in the page's own scripts (an event handler, a callback of the program's) is said
  // once on the page and in the console; the game goes on where it can.
  function trouble(what) {
    const line = 'whirlbeak: something went wrong in the page (' + what +
      '); the game goes on, and reloading the page starts it afresh';
    if (page.problems++ === 0 && !page.ended) say(line);
    console.error(line);
  }
  page.trouble = trouble;
  const describe = (e) => String((e && e.message) || e);
  window.addEventListener('error', (e) => trouble(describe(e.error || e.message)));
  window.addEventListener('unhandledrejection', (e) => trouble(describe(e.reason)));
  // Runs f, a callback the program makes into the page, saying what it threw.
  function guarded(f) {
    return function () {
      try {
        return f.apply(this, arguments);
      } catch (e) {
        trouble(describe(e));
        return undefined;
      }
    };
  }
  page.guarded = guarded;

  // ---- options ----

  // The program's own option names: ?keys=ENTER%20wait:500&volume=30&trace=console. A name
  // is an option's name as the command line spells it, or it is refused; files are neither read
  // nor written here, under whatever spelling.
  const FILE_OPTIONS = ['wav', 'screenshot', 'keysfile', 'record', 'gif'];
  function argumentsFromQuery(search) {
    const args = [];
    const given = new Set();
    new URLSearchParams(search).forEach((value, name) => {
      if (FILE_OPTIONS.includes(name.split('=')[0].toLowerCase().replace(/[^a-z0-9]/g, ''))) {
        throw new Error(name + ': the page reads and writes no files');
      } else if (!/^[a-z][a-z0-9-]*$/.test(name)) {
        throw new Error(JSON.stringify(name) + ' is not an option\'s name (?help lists them)');
      } else if (given.has(name)) {
        // A link keeps one of each: the other would be dropped without a word.
        throw new Error(name + ' is given twice in the address; give it once');
      } else if (value.includes('\0')) {
        // The program's arguments end at a NUL: the rest would be lost without a word.
        throw new Error(name + ': the value holds a NUL character (%00), which no option takes');
      } else if (name !== 'keys' && value !== value.trim()) {
        throw new Error(name + ': ' + JSON.stringify(value) + ' begins or ends with a blank ' +
                        '(a + in an address is a blank); give the value without it');
      }
      given.add(name);
      if (name === 'trace') {
        if (value !== 'console')
          throw new Error('trace: the page writes its trace only to the console; accepted: trace=console');
        args.push('--trace=/dev/stdout');
        page.audio.watch = true;
      } else {
        if (name === 'keys') {
          for (const line of value.split('\n')) {
            const shot = line.split('#')[0].split(/[\s,]+/).find((t) => /^shot:/i.test(t));
            if (shot) throw new Error('keys: ' + shot + ': the page writes no files');
          }
        }
        if (name === 'help' || name === 'version') page.text = true;
        args.push(value === '' ? '--' + name : '--' + name + '=' + value);
      }
    });
    if (!page.text) args.push('--record=' + RECORDING);
    return args;
  }

  const loader = window.whirlbeakLoad;
  const loaded = () => { if (loader) loader.done(); };
  try {
    Module['arguments'] = argumentsFromQuery(location.search);
  } catch (e) {
    Module['noInitialRun'] = true;
    page.refused = true;
    say('whirlbeak: ' + e.message);
    console.error('whirlbeak: ' + e.message);
    loaded();
  }

  // The help's options that name files, which the page refuses, and their lines.
  const FILE_HELP = /^ {2}--(wav|screenshot|keys-file|record|gif|gif-scale)[= ]/;
  let fileHelp = false;
  // What the program prints: its trace to the console; --help and --version on the page.
  Module['print'] = (line) => {
    console.log(line);
    const text = $('text');
    if (page.text && text) {
      loaded();
      if (FILE_HELP.test(line)) fileHelp = true;
      else if (!/^ {3}/.test(line)) fileHelp = false;
      if (fileHelp) return;
      text.hidden = false;
      text.textContent += line + '\n';
    }
  };
  Module['printErr'] = (line) => {
    // The runtime's own words for an abort, which onAbort has put in the player's.
    if (page.ended && /^Aborted\(/.test(line)) {
      console.debug(line);
      return;
    }
    // The sound that never started was not lost: what stopped it is said instead.
    if (/^whirlbeak: warning: the sound device was lost;/.test(line) && page.audio.error &&
        !page.audio.node)
      line = 'whirlbeak: warning: the sound could not start (' + page.audio.error +
        '); playing silently';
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
    page.audioStop();
    loaded();
    if (status === 0 && !page.text) say('The game has ended. Reload the page to play again.', true);
  };
  Module['onAbort'] = (what) => {
    page.running = false;
    page.ended = true;
    page.audioStop();
    const line = typeof WebAssembly !== 'object'
      ? 'whirlbeak: this browser cannot run WebAssembly, which the game needs: ' +
        'open the page in a current Firefox, Chrome, Edge or Safari'
      : 'whirlbeak: the game stopped (' + describe(what) + '); reload the page to play again';
    loaded();
    console.error(line);
    say(line);
  };

  // The wasm as the page's loader fetches it, compiled while it streams in. What cannot be
  // loaded is said in a line: which file, and what to do.
  if (typeof WebAssembly !== 'object') {
    Module['noInitialRun'] = true;
    page.refused = true;
  }
  Module['instantiateWasm'] = function (imports, receive) {
    const fail = (line) => {
      page.ended = true;
      if (loader) loader.show(line);
      else say(line);
    };
    if (loader && loader.fileUrl) {
      fail('whirlbeak: this page was opened as a file, where browsers load no WebAssembly: ' +
           'open it through a web server, e.g. `make serve-web`');
      return {};
    }
    const wasm = loader ? loader.wasm : fetch('index.wasm');
    Promise.resolve(wasm)
      .then((r) => {
        const whole = () => r.arrayBuffer().then((b) => WebAssembly.instantiate(b, imports));
        if (!WebAssembly.instantiateStreaming || !r.body) return whole();
        // A server that calls the wasm something other than application/wasm gets it whole.
        const copy = r.clone();
        return WebAssembly.instantiateStreaming(copy, imports).catch((e) => {
          if (/application\/wasm|MIME/i.test(describe(e))) return whole();
          throw e;
        });
      })
      .then((out) => receive(out.instance, out.module))
      .catch((e) => {
        const why = e && e.file ? 'could not load ' + e.file + ' (' + describe(e) + ')'
          : 'could not start the game (' + describe(e) + ')';
        fail('whirlbeak: ' + why + '; check the connection and reload the page');
      });
    return {};
  };

  // The font is fetched beside the page (the page's loader starts the download at once);
  // without it the title falls back to the 8x8 font and the program says so itself. The
  // recording is a character device whose bytes the page keeps.
  Module['preRun'] = [function () {
    const dev = FS.makedev(64, 0);
    TTY.register(dev, { put_char(tty, b) { if (b !== null) page.recorded.push(b); },
                        flush() {}, fsync() {} });
    FS.mkdev(RECORDING, dev);
    addRunDependency('font');
    const load = (window.whirlbeakLoad && whirlbeakLoad.font) || fetch(FONT);
    Promise.resolve(load)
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

  // The largest whole multiple of 640x480 that fits beside the on-screen keys (under them in
  // portrait), else the largest 4:3 box that does.
  function fit() {
    if (!canvas) return;
    const st = stage();
    let w = st.clientWidth, h = st.clientHeight;
    const pads = [$('dpad'), $('keys')].filter((p) => p && getComputedStyle(p).display !== 'none');
    if (pads.length) {
      const column = getComputedStyle(st).gridTemplateAreas.includes('"dpad keys"');
      if (column) h -= Math.max(...pads.map((p) => p.offsetHeight)) + 12;
      else w -= pads.reduce((sum, p) => sum + p.offsetWidth + 12, 0) + 16;
    }
    const s = Math.min(w / 640, h / 480);
    const k = s >= 1 ? Math.floor(s) : Math.max(s, 0.1);
    canvas.style.width = Math.floor(640 * k) + 'px';
    canvas.style.height = Math.floor(480 * k) + 'px';
  }
  page.fit = fit;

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

  page.withString = withString;

  // A press by KeyboardEvent.code; returns 1 (typed), 2 (full screen) or 0 (nothing).
  // repeat: the browser's repeat of a held key, which types nothing: the program repeats a
  // held key itself, at the PC's rate, until page.keyUp.
  page.key = function (code, mods, ch, repeat) {
    if (!page.running) return 0;
    const r = withString(code, (p) => _whirlbeak_key_down(p, mods || 0, ch || 0, repeat ? 1 : 0));
    if (r === 1 && !repeat && page.wake) page.wake();
    return r;
  };
  page.keyUp = function (code) {
    if (page.running) withString(code, (p) => _whirlbeak_key_up(p));
  };
  // The keyboard went elsewhere: nothing stays held.
  function letGo() {
    if (page.running) _whirlbeak_keys_let_go();
  }

  function modsOf(e) {
    return (e.altKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.shiftKey ? 4 : 0) |
      (e.getModifierState && e.getModifierState('NumLock') ? 8 : 0) | (e.metaKey ? 16 : 0);
  }

  window.addEventListener('keydown', (e) => {
    page.audioResume();
    const ch = e.key && e.key.length === 1 ? e.key.charCodeAt(0) : 0;
    const r = page.key(e.code, modsOf(e), ch, e.repeat);
    if (r === 2) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
    } else if (r === 1 && !e.ctrlKey && !e.metaKey) {
      e.preventDefault();  // no scrolling, no browser help on F1; the browser keeps its shortcuts
    }
  });

  window.addEventListener('keyup', (e) => page.keyUp(e.code));
  window.addEventListener('blur', letGo);
  // The sound may start only on what the browser counts as the player's doing: a key, a
  // click, a touch's or a pointer's end (not its start, for touch).
  for (const ev of ['pointerup', 'touchend', 'click', 'keyup'])
    window.addEventListener(ev, () => page.audioResume(), true);

  function bindPage() {
    const touch = 'ontouchstart' in window || (window.matchMedia && matchMedia('(pointer: coarse)').matches);
    if (touch) document.body.classList.add('touch');
    const full = $('full');
    if (full) full.addEventListener('click', () => { page.audioResume(); toggleFullscreen(); });
    const mute = $('mute');
    if (mute) mute.addEventListener('click', () => {
      page.audioResume();
      page.audio.muted = !page.audio.muted;
      mute.setAttribute('aria-pressed', String(page.audio.muted));
      mute.textContent = page.audio.muted ? 'Unmute' : 'Mute';
      if (page.audio.node) page.audio.node.port.postMessage({ mute: page.audio.muted });
      page.audioHold('muted', page.audio.muted);
    });
    document.addEventListener('visibilitychange', () => setHidden(document.hidden));
    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', fit);
    fit();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bindPage);
  else bindPage();

  // ---- a hidden page ----

  // While the page is hidden the program's clock is held, as a terminal holds it while the
  // process is suspended, and its wait that ends meanwhile goes on only once the page shows
  // again: no time passes for the game, and no pictures are made up.
  function setHidden(hidden) {
    if (hidden === page.hidden) return;
    page.hidden = hidden;
    page.audioHold('hidden', hidden);
    if (!page.running) return;
    letGo();
    if (hidden) {
      _whirlbeak_hold(1);
      return;
    }
    _whirlbeak_hold(0);
    const then = page.held;
    page.held = null;
    if (then) then();
  }
  page.setHidden = setHidden;

  // ---- what the C++ side calls ----

  page.open = function () {
    if (!context) return false;
    page.running = true;
    if (page.hidden) _whirlbeak_hold(1);
    fit();
    return true;
  };
  page.close = function () {
    page.running = false;
  };
  page.present = guarded(function (ptr, x, y, w, h) {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4);
    context.putImageData(new ImageData(pixels, w, h), x, y);
    if (page.pictures++ === 0) {
      page.firstPicture = performance.now();
      if (loader) {
        loader.done();
        loader.keep();
      }
      setTimeout(page.audioStart, 0);  // the context's start-up would delay the first picture
    }
  });
  page.pollInput = function () {
    for (const poll of page.inputPollers) guarded(poll)();
  };
  page.sleep = function (ms, then) {
    page.audioQuiet();
    const done = () => {
      clearTimeout(timer);
      clearInterval(padTimer);
      page.wake = null;
      if (page.hidden) page.held = then;
      else then();
    };
    // A browser timer takes at most 2^31 - 1 ms: a longer wait (one for a key with nothing
    // else due) sets none, and only a key ends it. It counts whole milliseconds, cutting off
    // the rest: rounded up, it ends the wait rather than before it, which would cost another
    // sleep (of at least 4 ms, as browsers hold back a timer set from timer after timer).
    const timer = ms < 2147483647 ? setTimeout(done, Math.ceil(ms)) : null;
    // The Gamepad API has no events for buttons: while the program sleeps, the gamepads are
    // looked at about once a frame of the display, so that a press ends a wait for a key.
    const padTimer = page.padPoll ? setInterval(page.padPoll, 16) : null;
    page.wake = done;
  };
  Module['whirlbeak'] = page;
})();
