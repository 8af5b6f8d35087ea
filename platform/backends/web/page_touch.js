// The on-screen keys of a touch screen: arrows that follow the thumb as a gamepad's d-pad does
// (a thumb slid from one arrow to another lets go of the first and presses the second) and the
// keys ENTER, F1 and ESC, each thumb on its own. A held key repeats as a PC keyboard's does
// (the program repeats it until it is let go).
(function () {
  'use strict';
  const page = Module.whirlbeak;

  // The button a touch at (x, y) holds: on the d-pad the arrow in the thumb's direction from
  // its middle (anywhere outside the dead middle), on the keys the one under the thumb.
  function dpadAt(pad, x, y) {
    const r = pad.getBoundingClientRect();
    const dx = x - (r.left + r.width / 2), dy = y - (r.top + r.height / 2);
    if (Math.hypot(dx, dy) < r.width / 8) return null;
    const code = Math.abs(dx) > Math.abs(dy) ? (dx < 0 ? 'ArrowLeft' : 'ArrowRight')
      : (dy < 0 ? 'ArrowUp' : 'ArrowDown');
    return pad.querySelector('[data-code=' + code + ']');
  }
  function keyAt(pad, x, y) {
    for (const b of pad.querySelectorAll('button[data-code]')) {
      const r = b.getBoundingClientRect();
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return b;
    }
    return null;
  }

  // One thumb on a pad: the button it holds, held down in the program (which repeats it).
  function holder() {
    let button = null;
    const release = () => {
      if (!button) return;
      button.classList.remove('down');
      page.keyUp(button.dataset.code);
      button = null;
    };
    const hold = (b) => {
      if (b === button) return;
      release();
      if (!b) return;
      button = b;
      b.classList.add('down');
      page.key(b.dataset.code, 0, 0);
    };
    return { hold, release };
  }

  function bind(pad, at) {
    const thumbs = new Map();  // pointerId: holder
    pad.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (pad.setPointerCapture) pad.setPointerCapture(e.pointerId);
      const h = holder();
      thumbs.set(e.pointerId, h);
      h.hold(at(pad, e.clientX, e.clientY));
    });
    pad.addEventListener('pointermove', (e) => {
      const h = thumbs.get(e.pointerId);
      if (h) h.hold(at(pad, e.clientX, e.clientY));
    });
    const up = (e) => {
      const h = thumbs.get(e.pointerId);
      if (!h) return;
      h.release();
      thumbs.delete(e.pointerId);
    };
    for (const ev of ['pointerup', 'pointercancel', 'lostpointercapture'])
      pad.addEventListener(ev, up);
  }

  function bindPads() {
    const dpad = document.getElementById('dpad');
    const keys = document.getElementById('keys');
    if (dpad) bind(dpad, dpadAt);
    if (keys) bind(keys, keyAt);
    // No long-press menu on the play area.
    const stage = document.getElementById('stage');
    if (stage) stage.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bindPads);
  else bindPads();
})();
