// The keyboard as the PC's: the browser's keys by their names
// (KeyboardEvent.code), which the module knows as the seven keys' scan
// codes, and the keys held, so that all can be let go at once.

export class Keys {
  // exports: the running module's; input: called after each change.
  constructor(exports, input) {
    this.exports = exports;
    this.input = input;
    this.held = new Set();
    const room = exports.web_key_name_bytes();
    this.name = () => new Uint8Array(exports.memory.buffer, exports.web_key_name(), room);
    this.room = room;
  }

  // Feeds the key named code down (a repeat too) or up; false when it is
  // none of the seven (the browser keeps it).
  feed(code, down) {
    if (code.length >= this.room) return false;  // no name of the seven is that long
    const name = this.name();
    for (let i = 0; i < code.length; ++i) name[i] = code.charCodeAt(i);
    name[code.length] = 0;
    return this.exports.web_key(down ? 1 : 0) !== 0;
  }

  // A key event of the page's: fed, noted as held or let go, and the
  // program told. True when the key is one of the seven.
  key(code, down) {
    if (!this.feed(code, down)) return false;
    if (down) this.held.add(code);
    else this.held.delete(code);
    this.input();
    return true;
  }

  // Every held key let go: the page no longer hears about them.
  releaseAll() {
    for (const code of this.held) this.feed(code, false);
    this.held.clear();
  }
}
