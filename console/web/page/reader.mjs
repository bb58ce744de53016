// The program's module on the page's one thread. The module is built with
// binaryen's Asyncify transform: where the program waits (a refresh, a
// pause, a pass with nothing to do, the end) it calls a blocking import,
// which unwinds its stack into a buffer; the page resumes it from the
// browser's event loop when the wait is over, rewinding the stack.

const kRewinding = 2;  // asyncify_get_state() while a suspended stack is put back
const kOutputLimit = 256;  // the fatal-error message is one short line
const kAllStorage = 0xffffffff;  // web_main's line storage when not told: all the module has

// One run of the program. hooks: present() when the picture is new,
// waiting() when the program waits for input, ran() after every stretch it
// ran, ended(code, output) when it has ended (output: what it wrote to
// standard output), failed(error) when the module stopped with an internal
// error. record keeps what the page has seen for its tests and benchmark.
export class Reader {
  constructor(hooks, record) {
    this.hooks = hooks;
    this.record = record;
    this.exports = null;
    this.stack = 0;            // where a suspended module's stack is kept
    this.state = 'running';    // or 'sleeping', 'waiting' (for input), 'ended'
    this.afterUnwind = null;
    this.deadline = 0;
    this.timer = 0;
    this.output = '';
    this.storageBytes = 0;
    this.hidden = () => false;  // while it says so, the sleep's clock stops
  }

  // What the module imports; the blocking ones are named in the build.
  imports() {
    return {
      env: {
        host_now_ms: () => performance.now(),
        host_sleep_until: (until) => this.block(() => {
          this.state = 'sleeping';
          this.deadline = until;
          this.arm();
        }),
        host_wait_input: () => this.block(() => {
          this.state = 'waiting';
          this.hooks.waiting();
        }),
        host_present: (started) => {
          this.hooks.present();
          const ms = performance.now() - started;
          ++this.record.presents;
          this.record.presentMs += ms;
          this.record.longestPresentMs = Math.max(this.record.longestPresentMs, ms);
        },
        host_write_stdout: (ch) => {
          if (this.output.length < kOutputLimit) this.output += String.fromCharCode(ch);
        },
        host_exit: (code) => this.block(() => this.end(code)),
      },
    };
  }

  get live() {
    return this.exports !== null && this.state !== 'ended';
  }

  // Takes instance (made with imports()) for the run, with storageBytes of
  // line storage or, when not given, all the module has (web_main takes at
  // most that).
  attach(instance, storageBytes) {
    this.exports = instance.exports;
    this.exports.__wasm_call_ctors();
    this.stack = this.exports.web_suspended_stack();
    this.storageBytes = storageBytes ?? kAllStorage;
  }

  // Starts the program; it runs until its first wait.
  start() {
    this.startedMs = performance.now();
    this.run(false);
  }

  // A blocking import: the first call unwinds the module's stack and the
  // page does `then` once it is out; the call made while the module is
  // rewound returns, and the program goes on after its wait.
  block(then) {
    if (this.exports.asyncify_get_state() === kRewinding) {
      this.exports.asyncify_stop_rewind();
      return;
    }
    this.afterUnwind = then;
    this.exports.asyncify_start_unwind(this.stack);
  }

  // Runs the module until it waits again.
  run(rewind) {
    this.state = 'running';
    if (rewind) this.exports.asyncify_start_rewind(this.stack);
    try {
      this.exports.web_main(this.storageBytes);
    } catch (error) {
      this.state = 'ended';
      clearTimeout(this.timer);
      this.hooks.failed(error);
      return;
    }
    this.exports.asyncify_stop_unwind();
    const then = this.afterUnwind;
    this.afterUnwind = null;
    then();
    this.hooks.ran();
  }

  // The sleep's timer, unless the page is hidden: then the clock stops, and
  // the wait ends when the page is shown again (shown()).
  arm() {
    clearTimeout(this.timer);
    this.timer = 0;
    if (!this.hidden()) this.timer = setTimeout(() => this.wake(), Math.max(0, this.deadline - performance.now()));
  }

  wake() {
    this.timer = 0;
    ++this.record.timerCallbacks;
    if (performance.now() < this.deadline) {
      this.arm();  // early: wait again
    } else {
      this.run(true);
    }
  }

  // The page is shown again: a sleep under way takes up its timer.
  shown() {
    if (this.state === 'sleeping') this.arm();
  }

  // Input has arrived: a module waiting for it goes on at once, so that it
  // sees a press before the release that may follow.
  input() {
    if (this.state === 'waiting') this.run(true);
  }

  end(code) {
    this.state = 'ended';
    clearTimeout(this.timer);
    this.hooks.ended(code, this.output);
  }
}
