// The issue as a document for screen readers, find-in-page and the
// keyboard, laid over the picture as a layer of transparent text: every
// line of the issue on the row of cells that shows it, the logo as one
// image, the contents as links, the chapters' headings as headings, the
// bars as a header and a footer. Its body
// moves with the view, so that what has the focus (and its ring) or what
// a search found lies over the cells that show it. Built once, when the
// issue is loaded; afterwards only the indicator and the news region
// change.

const kLogoLabel = 'The Quillmor logo';
const kFollowMs = 100;  // a scroll of the reader's kept this long is followed
const kIndicatorCol = 62;  // the footer's text ends before it

// An element with its attributes and text.
function make(tag, attributes = {}, content = '') {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
  e.textContent = content;
  return e;
}

export class TextView {
  // element: where the document goes; news: the polite live region that
  // says what changes. hooks: jump(entry) when a contents
  // link is followed (0-based), follow(top) when the reader's place moved
  // away from the view (a search, the focus, a screen reader): the view is
  // to go to that top line.
  constructor(element, news, hooks) {
    this.element = element;
    this.news = news;
    this.hooks = hooks;
    this.body = null;    // the body rows, which a browser scrolls to show the focus or a find
    this.sheet = null;   // every line, in the body, shifted to put the view's top line at its top
    this.shift = 0;      // that shift down in CSS pixels
    this.top = 1;        // the top line it shows
    this.rowPx = 16;     // a row of cells in CSS pixels
    this.headings = [];  // { line, element } of each chapter
    this.chapter = 0;    // the chapter last said (1-based; 0 none)
    this.pending = 0;    // the reader's top line to follow, once it has stayed
    this.wrote = false;  // the view moved the body since the reader scrolled it
    this.timer = 0;
  }

  // Row `row` of the screen, columns from up to its end, as text.
  cells(row, from = 0, to = this.cols) {
    const x = this.exports;
    const cells = new Uint16Array(x.memory.buffer, x.web_cells() + (row * this.cols) * 2, this.cols);
    return this.text(cells.subarray(from, to));
  }

  // Code page 437 characters (bytes, or cells: their low byte) as text.
  text(chars) {
    const unicode = new Uint16Array(this.exports.memory.buffer, this.exports.web_unicode(), 256);
    return String.fromCharCode(...Array.from(chars, (c) => unicode[c & 0xff]));
  }

  build(exports) {
    const x = (this.exports = exports);
    this.cols = x.web_picture_width() / x.web_cell_width();
    this.rows = x.web_picture_height() / x.web_cell_height() - 2;  // the body rows
    const count = x.web_line_count();
    this.lastTop = x.web_last_top();
    const memory = x.memory.buffer;
    const lines = [''];
    for (let k = 1; k <= count; ++k) {
      const line = x.web_line(k);
      lines.push(this.text(new Uint8Array(memory, line + 1, new Uint8Array(memory, line, 1)[0])));
    }
    const entries = [];
    for (let j = 0; j < x.web_toc_count(); ++j) entries.push(x.web_toc_line(j));
    const targets = entries.map((_, j) => x.web_toc_target(j));
    // Above the contents, the logo and the banner: one picture.
    let masthead = entries[0] - 1;
    while (masthead > 1 && !lines[masthead - 1].trim()) --masthead;
    this.masthead = masthead;
    const body = make('div', { id: 'body' });
    body.style.height = `calc(var(--row) * ${this.rows})`;
    const sheet = body.appendChild(make('div'));
    const logo = sheet.appendChild(make('div', { role: 'img', 'aria-label': kLogoLabel }));
    logo.style.height = `calc(var(--row) * ${masthead - 1})`;
    const nav = make('nav', { 'aria-label': 'Contents' });
    nav.append(make('ol'));
    // Then every line in turn, each ended by a line break: the contents'
    // entries as links, the chapters' headings, paragraphs of the lines
    // between empty ones; underlines and a line of one character (the
    // arrow) are decoration.
    let block = null;
    for (let k = masthead; k <= count; ++k) {
      const line = lines[k];
      const shown = line.trim();
      const lead = line.slice(0, line.length - line.trimStart().length);
      const entry = entries.indexOf(k);
      const chapter = targets.indexOf(k);
      if (entry >= 0) {
        if (!entry) sheet.append(nav);
        const item = nav.firstChild.appendChild(make('li', {}, lead));
        item.append(make('a', { href: `#chapter-${entry + 1}` }, shown), '\n');
        block = null;
      } else if (chapter >= 0) {
        const heading = make('h2', { id: `chapter-${chapter + 1}`, tabindex: '-1' }, shown);
        this.headings.push({ line: k, element: heading });
        sheet.append(lead, heading, '\n');
        block = null;
      } else if (!shown) {
        sheet.append('\n');
        block = null;
      } else if (shown.length === 1 || (targets.includes(k - 1) && /^-+$/.test(shown))) {
        sheet.append(make('span', { 'aria-hidden': 'true' }, line), '\n');
        block = null;
      } else if (block) {
        block.append('\n' + line);
      } else {
        block = sheet.appendChild(make('p', {}, line));
        sheet.append('\n');
      }
    }
    // Room to scroll the last top line to the first body row.
    sheet.append('\n'.repeat(this.lastTop + this.rows - count));
    const header = make('header', {}, this.cells(0).trim());
    this.footer = make('footer', {}, this.cells(this.rows + 1, 0, kIndicatorCol).trim() + ' ');
    this.indicator = this.footer.appendChild(make('span'));
    this.element.replaceChildren(header, body, this.footer);
    this.body = body;
    this.sheet = sheet;
    this.place();
    nav.addEventListener('click', (event) => {
      const link = event.target.closest('a');
      if (!link) return;
      event.preventDefault();
      const j = Number(link.hash.slice(9)) - 1;  // #chapter-N
      this.headings[j].element.focus({ preventScroll: true });
      this.pending = 0;
      this.place();  // where the focus was is of no more interest
      this.hooks.jump(j);
    });
    this.body.addEventListener('scroll', () => this.followScroll());
    document.addEventListener('selectionchange', () => this.followSelection());
  }

  // The layer's rows and columns as the picture's cells, rowPx and colPx
  // CSS pixels (its box is the canvas's, and its style spaces the letters
  // out to the columns).
  layout(rowPx, colPx) {
    this.element.style.setProperty('--row', rowPx + 'px');
    this.element.style.setProperty('--col', colPx + 'px');
    this.rowPx = rowPx;
    if (this.body) this.place();
  }

  // The body shows the view's top line. Its scroll stays where it shows
  // the last top line when the lines are not shifted, so that a browser
  // has room to scroll it either way, and the lines are shifted down to
  // show the view's top line there; a scroll of the browser's is undone.
  // A shift, not a scroll, follows the view: a scroll each frame restyles
  // the document of text, and Firefox keeps memory for every one.
  place() {
    const rest = (this.lastTop - 1) * this.rowPx;
    const scrolled = Math.abs(this.body.scrollTop - rest) >= 1;  // read before the shift is written
    this.shift = rest - (this.top - 1) * this.rowPx;
    this.sheet.style.transform = `translateY(${this.shift}px)`;
    if (scrolled) this.body.scrollTop = rest;
  }

  // The view shows top line `top`: the body follows it.
  // Nothing is read or written while the top line stays, so that a frame
  // that only redraws cells costs the document nothing.
  show(top) {
    if (!this.body || top === this.top) return;
    this.followScroll();  // a scroll of the reader's not yet seen comes first
    this.top = top;
    this.place();
    this.wrote = true;
  }

  // The body was scrolled by something other than the view: once it has
  // stayed there a moment (a checker that scrolls and scrolls back moves
  // nothing) the view goes there.
  followScroll() {
    const shown = (this.body.scrollTop - this.shift) / this.rowPx + 1;
    if (Math.abs(shown - this.top) >= 0.5) {
      this.pending = Math.min(this.lastTop, Math.max(1, Math.round(shown)));
      this.wrote = false;
      clearTimeout(this.timer);
      this.timer = setTimeout(() => this.pending && this.hooks.follow(this.pending), kFollowMs);
    } else if (!this.wrote) {
      this.pending = 0;  // scrolled back
    }
  }

  // A search (or the caret) selected text that is not on the screen: the
  // view goes to it, its line in the middle.
  followSelection() {
    const selection = getSelection();
    if (!selection.focusNode || !this.body.contains(selection.focusNode)) return;
    const before = document.createRange();
    before.setStart(this.body, 0);
    before.setEnd(selection.focusNode, selection.focusOffset);
    const line = this.masthead + before.toString().split('\n').length - 1;
    if (line < this.top || line >= this.top + this.rows) {
      this.hooks.follow(Math.min(this.lastTop, Math.max(1, line - (this.rows >> 1))));
    }
  }

  // The reader's own keys or buttons took over from the reader's place.
  forget() {
    this.pending = 0;
  }

  // The view settled (the program waits for input): the indicator's text
  // if it changed, and the news of what a sighted reader sees change: the
  // chapter reached, its heading in the upper half of the body (unless the
  // heading has the focus, which says it), and the end.
  settle(exports) {
    if (!this.body) this.build(exports);
    const indicator = this.cells(this.rows + 1, kIndicatorCol).trim();
    const news = [];
    if (indicator !== this.indicator.textContent) {
      if (indicator === 'The End' && this.indicator.textContent) news.push(indicator);
      this.indicator.textContent = indicator;
    }
    const top = exports.web_top_line();
    let chapter = 0;
    this.headings.forEach((h, j) => h.line <= top + (this.rows >> 1) && (chapter = j + 1));
    if (chapter !== this.chapter) {
      this.chapter = chapter;
      const heading = this.headings[chapter - 1]?.element;
      if (heading && document.activeElement !== heading) news.unshift(heading.textContent);
    }
    if (news.length) this.news.replaceChildren(news.join('. '));
  }

  // A new run from the beginning: the document shows again, read from the
  // new run's module.
  again(exports) {
    this.exports = exports;
    this.element.hidden = false;
    this.chapter = 0;
    this.pending = 0;
    this.news.replaceChildren();
  }

  // The farewell in place of the issue, said and kept in the news region.
  end() {
    const rows = [];
    for (let row = 0; row < this.rows + 2; ++row) rows.push(this.cells(row).trim());
    this.element.hidden = true;
    this.news.replaceChildren(rows.filter(Boolean).join(' '));
  }
}
