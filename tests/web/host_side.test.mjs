// The page script's side of console/web/host.h, without a browser: the
// imports it gives the module are the ones the module was built to take,
// it suspends the module in exactly the imports the build's Asyncify list
// names, and a sleep lasts its time on the page's clock.
//
// Environment: QUILLMOR_WEB_IMPORTS and QUILLMOR_WEB_SUSPENDING (host.h's
// imports and its suspending ones, comma-separated, as the build reads
// them) and QUILLMOR_WEB_MODULE (the built module).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, test } from 'node:test';
import { Reader } from '../../console/web/page/reader.mjs';

const kRewinding = 2;  // asyncify_get_state() while a suspended stack is put back

const names = (variable) => (process.env[variable] ?? '').split(',').filter((name) => name !== '').sort();
const declared = names('QUILLMOR_WEB_IMPORTS');
const suspending = names('QUILLMOR_WEB_SUSPENDING');

function stubHooks(ended = () => {}) {
  return { present() {}, waiting() {}, ran() {}, ended, failed(error) { throw error; } };
}
function stubRecord() {
  return { presents: 0, presentMs: 0, longestPresentMs: 0, timerCallbacks: 0 };
}

// A module's Asyncify exports around a program: a call to a suspending
// import unwinds (the program returns to the page), and the page's rewind
// runs the program again up to the same call, which then returns.
function stubModule(program) {
  const module = {
    state: 0,
    unwinds: 0,
    exports: {
      __wasm_call_ctors() {},
      web_suspended_stack: () => 0,
      web_storage_bytes: () => 0,
      asyncify_get_state: () => module.state,
      asyncify_start_unwind() {
        module.state = 1;
        ++module.unwinds;
      },
      asyncify_stop_unwind() {
        module.state = 0;
      },
      asyncify_start_rewind() {
        module.state = kRewinding;
      },
      asyncify_stop_rewind() {
        module.state = 0;
      },
      web_main: () => program(module),
    },
  };
  return module;
}

describe('the page script and host.h', () => {
  test('the build read host.h\'s imports', () => {
    assert.ok(declared.length > 0, 'QUILLMOR_WEB_IMPORTS names no import');
    assert.ok(suspending.length > 0, 'QUILLMOR_WEB_SUSPENDING names no import');
    for (const name of suspending) assert.ok(declared.includes(name), `${name} suspends but is no import`);
  });

  test('the built module imports exactly what host.h declares', () => {
    const bytes = fs.readFileSync(process.env.QUILLMOR_WEB_MODULE);
    const imports = WebAssembly.Module.imports(new WebAssembly.Module(bytes));
    const functions = imports.filter((i) => i.kind === 'function');
    assert.deepEqual(functions.map((i) => i.module), functions.map(() => 'env'));
    assert.deepEqual(functions.map((i) => i.name).sort(), declared);
  });

  test('the script gives every import host.h declares, and no other', () => {
    const env = new Reader(stubHooks(), stubRecord()).imports().env;
    assert.deepEqual(Object.keys(env).sort(), declared);
  });

  test('the script suspends the module in the suspending imports, and in no other', () => {
    const arguments_ = { host_sleep_until: [0], host_present: [0], host_write_stdout: [65], host_exit: [0] };
    const unwound = [];
    for (const name of declared) {
      const reader = new Reader(stubHooks(), stubRecord());
      const module = stubModule(() => {});
      reader.attach({ exports: module.exports });
      reader.imports().env[name](...(arguments_[name] ?? []));
      if (module.unwinds > 0) unwound.push(name);
    }
    assert.deepEqual(unwound.sort(), suspending);
  });

  // As for the heading's flash: the program sleeps for 300 ms and ends.
  // The page's timer may come late on a loaded machine, never seconds
  // late, so 250 ms to 1.5 s holds; a clock or a timer ten times off (3 s,
  // or 30 ms) falls outside it.
  test('a sleep of 300 ms lasts its time', async () => {
    let env = null;
    let slept = 0;
    let woke = 0;
    const done = new Promise((resolve) => {
      const reader = new Reader(stubHooks(resolve), stubRecord());
      env = reader.imports().env;
      let step = 0;
      const module = stubModule((m) => {
        if (step === 0) {
          step = 1;
          slept = performance.now();
          env.host_sleep_until(env.host_now_ms() + 300);
          return;  // unwound
        }
        if (m.state === kRewinding) env.host_sleep_until(0);  // the same call, rewound: it returns
        woke = performance.now();
        env.host_exit(0);
      });
      reader.attach({ exports: module.exports });
      reader.start();
    });
    await done;
    const ms = woke - slept;
    console.log(`a sleep of 300 ms lasted ${ms.toFixed(0)} ms`);
    assert.ok(ms >= 250, `${ms} ms is too short`);
    assert.ok(ms <= 1500, `${ms} ms is too long`);
  });
});
