// The page's service worker without a browser: its script run with the
// worker's globals made here (the cache storage, fetch, its events), so
// that what it keeps can be looked at between any two steps, also those a
// browser runs in an order of its own.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const kScope = 'https://example.test/issue/';
const kFiles = ['index.html', 'quillmor.0a.js', 'quillmor.0b.wasm'];
const source = fs.readFileSync(new URL('../../console/web/page/sw.js', import.meta.url), 'utf8')
  .replace('@VERSION@', '0000000a').replace('@FILES@', kFiles.join(' '));

// A cache storage as the browser keeps it: open() makes a missing cache.
function cacheStorage() {
  const caches = new Map();
  const open = (name) => {
    if (!caches.has(name)) caches.set(name, new Map());
    const cache = caches.get(name);
    return {
      addAll: async (requests) => {
        for (const r of requests) cache.set(new URL(r.url, kScope).href, { ok: true, body: `kept ${r.url}` });
      },
      put: async (key, response) => void cache.set(key, response),
      keys: async () => [...cache.keys()],
      match: async (key) => cache.get(key),
    };
  };
  return {
    names: () => [...caches.keys()],
    api: {
      open: async (name) => open(name),
      has: async (name) => caches.has(name),
      delete: async (name) => caches.delete(name),
      keys: async () => [...caches.keys()],
      match: async (key, { cacheName }) => caches.get(cacheName)?.get(key),
    },
  };
}

// The worker started on storage, with network(url) answering its fetches
// (a promise of { ok, body }). dispatch(type, event) runs a handler and
// waits for everything the event was given to wait for.
function startWorker(storage, network) {
  const handlers = {};
  const globals = {
    self: {
      addEventListener: (type, handler) => (handlers[type] = handler),
      registration: { scope: kScope },
      skipWaiting: async () => {},
      clients: { claim: async () => {} },
    },
    caches: storage.api,
    fetch: (request) => network(request.url).then((r) => ({ ...r, clone: () => ({ ...r }) })),
    Request: class {
      constructor(url) {
        this.url = url;
      }
    },
    Response: { error: () => ({ ok: false, body: 'network error' }) },
    URL,
    setTimeout,
    clearTimeout,
  };
  vm.runInNewContext(source, globals);
  return async (type, fields = {}) => {
    const waits = [];
    let answer;
    handlers[type]({ ...fields, waitUntil: (p) => waits.push(p), respondWith: (p) => (answer = p) });
    const answered = await answer;
    await Promise.all(waits);
    return answered;
  };
}

test('the worker keeps each answer in its own cache while it stands, and never makes it anew', async () => {
  const page = { request: { method: 'GET', url: kScope } };
  const cases = [
    { what: 'the network answers', network: { ok: true, body: 'new' }, deleted: false,
      answer: 'new', kept: { 'quillmor-0000000a': 'new' } },
    { what: 'the network fails', network: null, deleted: false,
      answer: `kept ${kFiles[0]}`, kept: { 'quillmor-0000000a': `kept ${kFiles[0]}` } },
    // A later version has taken over and deleted this one's cache, while
    // this worker still answers the page it served.
    { what: 'a later version took over, the network answers', network: { ok: true, body: 'new' }, deleted: true,
      answer: 'new', kept: {} },
    { what: 'a later version took over, the network fails', network: null, deleted: true,
      answer: 'network error', kept: {} },
  ];
  for (const c of cases) {
    const storage = cacheStorage();
    const dispatch = startWorker(storage, async () => {
      if (!c.network) throw new TypeError('Failed to fetch');
      return c.network;
    });
    await dispatch('install');
    if (c.deleted) await storage.api.delete('quillmor-0000000a');
    const answer = await dispatch('fetch', page);
    assert.equal(answer.body, c.answer, `${c.what}: the answer`);
    const kept = {};
    for (const name of storage.names()) {
      kept[name] = (await storage.api.match(kScope + 'index.html', { cacheName: name }))?.body;
    }
    assert.deepEqual(kept, c.kept, `${c.what}: the caches`);
  }
});
