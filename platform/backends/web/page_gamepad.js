// The page's gamepads through the Gamepad API: their state handed to the program, which types
// what changed as PadKeys does on the desktop.
(function () {
  'use strict';
  const page = Module.whirlbeak;

  // The gamepads in use, by their index in navigator.getGamepads(): the id each had when it
  // came. The gamepads are looked at only once the browser has seen one (gamepadconnected).
  const gamepads = { on: false, seen: false, known: new Map() };
  // A wait that began before sets no poll: it is woken to begin again with one.
  window.addEventListener('gamepadconnected', () => {
    const first = !gamepads.seen;
    gamepads.seen = true;
    if (first && gamepads.on && page.wake) page.wake();
  });

  page.gamepads = function (on) {
    gamepads.on = on;
    if (!on) gamepads.known.clear();
  };
  const polling = () => gamepads.on && gamepads.seen;
  // The wait's poll while the program sleeps: none until a gamepad may be there.
  Object.defineProperty(page, 'padPoll',
                        { get: () => (polling() ? page.guarded(pollGamepads) : null) });

  // Hands each gamepad's state to the program, which types what changed; says when one came
  // or went. Wakes a sleeping wait when a keystroke was typed.
  function pollGamepads() {
    if (!polling() || !page.running || !navigator.getGamepads) return;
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
        page.withString(gp.id, (p) => _whirlbeak_pad_connected(gp.index, p, gp.mapping === 'standard' ? 1 : 0));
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

})();
