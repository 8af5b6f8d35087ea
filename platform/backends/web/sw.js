// The page's service worker: keeps the page's files for play without a network. The cache is
// named by a digest of this build's files (written in below at build time), so a new build
// fills a new cache and drops the old. Requests go to the cache first, the network after.
const VERSION = '@WHIRLBEAK_WEB_VERSION@';
const CACHE = 'whirlbeak-' + VERSION;
const FILES = ['index.html', 'index.js', 'index.wasm', 'worklet.js', 'rowmant.jhf',
               'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE)
    .then((c) => c.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('whirlbeak-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const r = e.request;
  if (r.method !== 'GET' || new URL(r.url).origin !== location.origin) return;
  // The page's options are in its query: every index.html?… is the one page, and so is the
  // folder's own address.
  e.respondWith(caches.open(CACHE)
    .then((c) => c.match(r, { ignoreSearch: true })
      .then((hit) => hit || (r.mode === 'navigate' && new URL(r.url).pathname.endsWith('/')
        ? c.match('index.html') : undefined)))
    .then((hit) => hit || fetch(r)));
});
