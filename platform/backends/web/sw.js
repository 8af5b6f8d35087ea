// The page's service worker: keeps the page's files for play without a network. It keeps only
// whole, right copies: each file's size and SHA-256 are this build's (written in below at build
// time), and a copy that differs (cut short, a proxy's or a portal's page) is not kept but
// fetched again on the next load. The cache is named by a digest of all the files, so a new
// build fills a new cache and drops the old. The page's files come from the cache first.
const VERSION = '@WHIRLBEAK_WEB_VERSION@';
const CACHE = 'whirlbeak-' + VERSION;
const FILES = @WHIRLBEAK_WEB_FILES@;
const BY_NAME = new Map(FILES.map((f) => [f.name, f]));

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

// Whether the response is the build's file: all of it, and nothing else.
async function right(file, response) {
  if (!response || !response.ok) return false;
  const body = await response.clone().arrayBuffer();
  if (body.byteLength !== file.size) return false;
  return hex(new Uint8Array(await crypto.subtle.digest('SHA-256', body))) === file.sha256;
}

// The file from the network: the copy asked for in mode (the browser's own first, which the
// page has just loaded), again afresh when that one is not right. Null when none is.
async function fetchRight(file, mode) {
  for (const cache of [mode, 'reload']) {
    try {
      const r = await fetch(new Request(file.name, { cache }));
      if (await right(file, r)) return r;
    } catch (e) {
      // the network is gone: nothing to keep now
    }
  }
  return null;
}

// Installed after the page's first picture: the files the page loaded come from the browser's
// cache, so a first visit downloads each of them once. A file that cannot be had right is left
// out, and kept once a load gets it right.
self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE)
    .then((c) => Promise.all(FILES.map((f) => fetchRight(f, 'force-cache')
      .then((r) => r && c.put(f.name, r)))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('whirlbeak-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The page's file that a request asks for, or undefined. The page's options are in its query:
// every index.html?… is the one page, and so is the folder's own address.
function fileOf(request) {
  const url = new URL(request.url);
  const folder = new URL('./', self.location).pathname;
  if (url.origin !== self.location.origin || !url.pathname.startsWith(folder)) return undefined;
  const name = url.pathname.slice(folder.length);
  return BY_NAME.get(name === '' && request.mode === 'navigate' ? 'index.html' : name);
}

self.addEventListener('fetch', (e) => {
  const r = e.request;
  const file = r.method === 'GET' ? fileOf(r) : undefined;
  if (!file) return;
  e.respondWith(caches.open(CACHE).then(async (c) => {
    const hit = await c.match(file.name);
    if (hit) return hit;
    // Not kept yet: asked of the server again (not of a copy the browser holds, which may be
    // the bad one), and kept when it is right. One that is not right still goes to the page,
    // which says what it could not load.
    const fresh = await fetchRight(file, 'no-cache');
    if (fresh) {
      await c.put(file.name, fresh.clone());
      return fresh;
    }
    return fetch(r);
  }));
});
