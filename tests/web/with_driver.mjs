// Runs the web test files named on the command line where the browser
// driver is installed in this folder, and otherwise says why and exits
// with kSkipped, which CTest counts as a skipped test. The driver is
// whatever package.json here depends on; `npm ci` (./test.sh runs it)
// fetches it once from the npm registry as package-lock.json pins it.
//
// Usage: node with_driver.mjs FILE.test.mjs...
import fs from 'node:fs';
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

// Run here, in this process: node:test runs the files' tests as they load
// and sets the exit code when one fails.
for (const file of process.argv.slice(2)) await import(pathToFileURL(path.resolve(file)).href);
