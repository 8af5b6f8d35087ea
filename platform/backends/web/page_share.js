// Share: the session so far as a link, the page's address with the keys the program recorded
// (its --record, into the page) as keys=, so that the link replays the same flight. The link is
// copied and shown; one too long for an address is refused with a line.
(function () {
  'use strict';
  const page = Module.whirlbeak;
  const LONGEST = 8000;

  // The recorded key script without its comment line, or null before the program runs.
  function recordedKeys() {
    if (typeof _whirlbeak_flush !== 'function' || !page.running && !page.ended) return null;
    if (page.running) _whirlbeak_flush();
    const text = new TextDecoder().decode(new Uint8Array(page.recorded));
    return text.split('\n').filter((line) => line && !line.startsWith('#')).join('\n');
  }

  // The page's address with its options, keys= the recording.
  page.shareLink = function () {
    const keys = recordedKeys();
    if (keys === null) return null;
    const query = new URLSearchParams(location.search);
    query.delete('keys');
    // Nothing typed yet (the title card): the page's own address, not an empty key script.
    if (keys) query.set('keys', keys);
    const q = query.toString();
    return location.origin + location.pathname + (q ? '?' + q : '');
  };

  function share() {
    const out = document.getElementById('shared');
    const link = page.shareLink();
    if (link === null) {
      page.say('whirlbeak: nothing to share yet: the game has not started');
      return;
    }
    if (link.length > LONGEST) {
      if (out) out.hidden = true;
      page.say('whirlbeak: this flight is too long to share as a link (' + link.length +
               ' characters, at most ' + LONGEST + '); share a shorter one');
      return;
    }
    if (out) {
      out.hidden = false;
      out.textContent = link;
    }
    page.fit();
    const copied = () => page.say('The link to this flight is copied.', true);
    const shown = () => page.say('The link to this flight is below: copy it from there.', true);
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(link).then(copied, shown);
    else shown();
  }

  function bindShare() {
    const b = document.getElementById('share');
    if (b) b.addEventListener('click', share);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bindShare);
  else bindShare();
})();
