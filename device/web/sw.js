// The page's service worker: the page's files kept in the browser's cache, so the game loads and
// plays without the network. Each build stamps its own version here; a new version fetches the
// files afresh, takes over, and the next load is the new game.
const kVersion = '@VANTORISK_PAGE_VERSION@';
const kCache = 'vantorisk-' + kVersion;
const kFiles = ['./', 'index.html', 'vantorisk.js', 'vantorisk.wasm', 'manifest.webmanifest', 'icon-48.png',
  'icon-256.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('vantorisk-') && name !== kCache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The cached files first (the page's query, ?scale=1 and the like, names no other file); anything
// else from the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((cached) => cached || fetch(event.request)));
});
