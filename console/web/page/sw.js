// The page's service worker: it keeps the page's files, so that once the
// page has been loaded it loads again without its server (offline, or
// installed as an app). The build writes in its version (a hash of the
// page's files) and their names: the script and the module are named by
// their content, so each version's files are kept apart and a page never
// meets another version's module. The network is asked first, so that a
// new version is seen at once, for a few seconds at most: then the kept
// copy answers, as it does when the server cannot be reached.
'use strict';
const kCache = 'quillmor-@VERSION@';
const kFiles = '@FILES@'.split(' ');
const kNetworkMs = 3000;  // what the network has before the kept copy answers

// Set when a request went unanswered for its time, cleared by the next
// answer: the page's next files then come from the kept copy at once,
// rather than each waiting out its time.
let stalled = false;

// The kept copy's key for a request: the page is kept once, as index.html,
// whether it was asked for as the folder or by its name.
function keyOf(url) {
  const key = new URL(url);
  key.search = '';
  key.hash = '';
  if (key.pathname.endsWith('/')) key.pathname += 'index.html';
  return key.href;
}

const ours = (key) => kFiles.some((file) => new URL(file, self.registration.scope).href === key);

self.addEventListener('install', (event) => {
  // Past the HTTP cache, so that the kept copy is this version's.
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('quillmor-') && n !== kCache)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const key = keyOf(event.request.url);
  if (event.request.method !== 'GET' || !ours(key)) return;
  const network = fetch(event.request);
  // The network's answer is kept for the next load, also when it comes
  // after the kept copy has answered, but only while this version's cache
  // stands: once a later version has taken over and deleted it, opening
  // it would make it anew, for good, while this worker still answers the
  // page it served.
  event.waitUntil(network.then(async (response) => {
    stalled = false;
    const copy = response.ok && response.clone();
    if (copy && (await caches.has(kCache))) await (await caches.open(kCache)).put(key, copy);
  }).catch(() => {}));
  event.respondWith(answer(network, key));
});

// The network's answer if it comes in time, else the kept copy, else
// whatever the network gives in the end.
async function answer(network, key) {
  let timer = 0;
  const late = new Promise((resolve) => {
    timer = setTimeout(resolve, stalled ? 0 : kNetworkMs);
  });
  const kept = () => caches.match(key, { cacheName: kCache });
  try {
    const first = await Promise.race([network, late]);
    if (first) return first;
    stalled = true;
    return (await kept()) ?? (await network);
  } catch (unreachable) {
    return (await kept()) ?? Response.error();
  } finally {
    clearTimeout(timer);
  }
}
