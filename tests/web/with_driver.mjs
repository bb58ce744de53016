// Runs the web test files named on the command line where the browser
// driver is installed in this folder, and otherwise says why and exits
// with kSkipped, which CTest counts as a skipped test. The driver is
// whatever package.json here depends on; `npm ci` (./test.sh runs it)
// fetches it once from the npm registry as package-lock.json pins it.
//
// Usage: node with_driver.mjs FILE.test.mjs...
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const kSkipped = 77;
const here = path.dirname(fileURLToPath(import.meta.url));

const manifest = JSON.parse(fs.readFileSync(path.join(here, 'package.json'), 'utf8'));
const missing = Object.keys(manifest.dependencies ?? {}).filter(
  (name) => !fs.existsSync(path.join(here, 'node_modules', name, 'package.json')),
);
if (missing.length > 0) {
  console.log(
    `web test skipped: its browser driver (${missing.join(', ')}) is not installed in tests/web/node_modules; ` +
      'npm ci there (./test.sh runs it) fetches it from the npm registry, pinned by tests/web/package-lock.json',
  );
  process.exit(kSkipped);
}

// The browsers and whatever else the tests start get a home of their own
// (its caches, settings, crash reports and downloads), removed at the end,
// so a user's home is left as it was, and one where HOME is not set.
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmor-web-home-'));
for (const [name, folder] of [
  ['HOME', ''],
  ['XDG_CONFIG_HOME', '.config'],
  ['XDG_CACHE_HOME', '.cache'],
  ['XDG_DATA_HOME', '.local/share'],
]) {
  process.env[name] = path.join(home, folder);
}
process.on('exit', () => fs.rmSync(home, { recursive: true, force: true }));

// Run here, in this process: node:test runs the files' tests as they load
// and sets the exit code when one fails.
for (const file of process.argv.slice(2)) await import(pathToFileURL(path.resolve(file)).href);
