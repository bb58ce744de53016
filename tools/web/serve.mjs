// Serves a folder's files over HTTP on 127.0.0.1, as any static web server
// would (the module as application/wasm), for ./run.sh web and the tests.
//
// Usage: node tools/web/serve.mjs FOLDER [PORT]   (no PORT: a free one)
// Prints the address; Ctrl-C stops it.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// Starts serving folder; resolves to { server, url, stall } once it
// listens. cacheControl is the header every file is sent with; stall(true)
// has the server take requests and never answer them (as a stalled
// network does), until stall(false).
export function serve(folder, port = 0, { cacheControl = 'no-store' } = {}) {
  const root = path.resolve(folder);
  let stalled = false;
  const server = http.createServer((request, response) => {
    if (stalled) return;
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    // Only files inside the folder, only to read.
    if ((request.method !== 'GET' && request.method !== 'HEAD') || !file.startsWith(root + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream',
        'Cache-Control': cacheControl,
      });
      response.end(request.method === 'HEAD' ? undefined : bytes);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({
        server,
        url: `http://127.0.0.1:${server.address().port}/`,
        stall: (on) => {
          stalled = on;
        },
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, port] = process.argv.slice(2);
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error('usage: node tools/web/serve.mjs FOLDER [PORT]  (FOLDER holds index.html)');
    process.exit(2);
  }
  let served;
  try {
    served = await serve(folder, Number(port ?? 0));
  } catch (error) {
    // Taken by another program, or not this user's to take.
    const kWhy = {
      EADDRINUSE: 'another program uses it (without a port, a free one is taken)',
      EACCES: 'this user may not serve on it (ports below 1024 need root)',
    };
    console.error(`serve.mjs: cannot serve on port ${port}: ${kWhy[error.code] ?? error.code ?? error.message}`);
    process.exit(1);
  }
  const { server, url } = served;
  console.log(`Quillmor is served at ${url}  (open it in a browser; Ctrl-C stops)`);
  const stop = () => server.close(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
