// The page's service worker: it keeps the page's files, so that once the
// page has been loaded it loads again without its server (offline, or
// installed as an app). The network is asked first, so that a new build is
// seen at once; the kept copy answers when the server cannot be reached.
'use strict';
const kCache = 'quillmor-page';
const kFiles = ['./', 'index.html', 'quillmor.js', 'quillmor.wasm', 'quillmor.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(kCache).then((cache) => cache.put(event.request, copy)));
    }
    return response;
  }, () => caches.match(event.request, { ignoreSearch: true }).then((kept) => kept ?? Response.error())));
});
