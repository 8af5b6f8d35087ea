// The speaker's last stage in the page: the AudioContext and its worklet, started after the
// first picture, suspended while the page is hidden, muted or silent for a while; the doors the
// C++ speaker (web_speaker.cpp) goes through.
(function () {
  'use strict';
  const page = Module.whirlbeak;

  function resumeAudio() {
    const c = page.audio.ctx;
    if (c && c.state === 'suspended' && page.audio.holds.size === 0) c.resume().catch(() => {});
  }

  // Suspends the context while any reason holds it (hidden, muted, silent), resumes it after.
  function holdAudio(why, on) {
    const a = page.audio;
    if (on) a.holds.add(why);
    else a.holds.delete(why);
    const c = a.ctx;
    if (!c || c.state === 'closed') return;
    if (a.holds.size > 0 && c.state === 'running') {
      c.suspend().catch(() => {});
      if (a.node) a.node.port.postMessage({ flush: true });
    } else if (a.holds.size === 0) {
      resumeAudio();
    }
  }

  function stopAudio() {
    const a = page.audio;
    a.wanted = false;
    if (a.ctx && a.ctx.state !== 'closed') a.ctx.close().catch(() => {});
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
      a.lastTone = performance.now();
      if (a.holds.size > 0) a.ctx.suspend().catch(() => {});
      quiet();  // the program may be in a long wait already
    } catch (e) {
      // The program hears of it (audioState) and goes on silently, saying so.
      a.failed = true;
      a.error = String((e && e.message) || e);
      console.info('whirlbeak: the sound could not start: ' + a.error);
      if (a.ctx) a.ctx.close().catch(() => {});
    }
  }

  // After this long of silence the context is suspended, until the next tone.
  const SILENT_MS = 3000;

  // Silent for a while (the title card, a wait for a key): the context is suspended.
  // Looked at as the program begins each wait; a wait that may last (one for a key) leaves
  // one timer for the moment the silence has lasted long enough.
  let quietTimer = null;
  function quiet() {
    const a = page.audio;
    if (!a.node || a.holds.has('silent') || quietTimer !== null) return;
    const left = a.lastTone + SILENT_MS - performance.now();
    if (left <= 0) {
      holdAudio('silent', true);
      return;
    }
    quietTimer = setTimeout(() => {
      quietTimer = null;
      quiet();
    }, left);
  }

  // 0: the page can play; 1: no AudioWorklet in this browser; 2: not a secure context (plain
  // http from another host), where browsers give the page none.
  page.audioOpen = function () {
    if (window.isSecureContext === false) return 2;
    if (typeof AudioContext !== 'function' || typeof AudioWorkletNode !== 'function') return 1;
    page.audio.wanted = true;
    if (page.pictures > 0) setTimeout(startAudio, 0);
    return 0;
  };
  page.audioState = function () {
    const a = page.audio;
    if (a.failed) return 2;
    if (!a.node) return 0;
    if (a.ctx.state === 'running') return 1;
    // Suspended for silence: the program goes on sending, and a tone resumes the context.
    return a.holds.size === 1 && a.holds.has('silent') ? 1 : 0;
  };
  page.audioPlay = page.guarded(function (ptr, n, first, now) {
    const a = page.audio;
    const samples = HEAP16.slice(ptr >> 1, (ptr >> 1) + n);
    if (samples.some((v) => v !== 0)) {
      a.lastTone = performance.now();
      if (a.holds.has('silent')) holdAudio('silent', false);
    } else if (a.holds.has('silent')) {
      return;
    }
    a.node.port.postMessage({ first: first, now: now, samples: samples }, [samples.buffer]);
  });
  page.audioClose = function () {
    const a = page.audio;
    a.wanted = false;
    if (a.node) a.node.port.postMessage({ flush: true });
  };

  page.audioResume = resumeAudio;
  page.audioHold = holdAudio;
  page.audioStop = stopAudio;
  page.audioStart = startAudio;
  page.audioQuiet = quiet;
})();
