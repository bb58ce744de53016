// The text alternative beside the canvas: the screen's rows as text, and on
// the contents the entries as buttons that jump as a click on them does.

export class TextView {
  // element: where the rows go; click(col, row): a left click on that cell.
  constructor(element, click) {
    this.element = element;
    this.click = click;
    this.described = -1;  // the picture last described, by its count
  }

  // Rebuilds the rows from the module's cells, unless picture (a count of
  // the pictures shown) is the one already described. ended: the program
  // has ended (the farewell holds no entries).
  describe(exports, picture, ended) {
    if (picture === this.described) return;
    this.described = picture;
    const memory = exports.memory.buffer;
    const cols = exports.web_picture_width() / exports.web_cell_width();
    const rows = exports.web_picture_height() / exports.web_cell_height();
    const cells = new Uint16Array(memory, exports.web_cells(), cols * rows);
    const unicode = new Uint16Array(memory, exports.web_unicode(), 256);
    const top = exports.web_top_line();
    const cellsText = (row, from, to) => {
      let t = '';
      for (let col = from; col <= to; ++col) t += String.fromCharCode(unicode[cells[row * cols + col] & 0xff]);
      return t;
    };
    const shown = [];
    for (let row = 0; row < rows; ++row) {
      const p = document.createElement('p');
      let col = 0;
      for (let j = 0; j < exports.web_toc_count() && !ended && row > 0 && row < rows - 1; ++j) {
        if (top + row - 1 !== exports.web_toc_line(j)) continue;
        const firstCol = exports.web_toc_first_col(j);
        const lastCol = exports.web_toc_last_col(j);
        const button = document.createElement('button');
        button.textContent = cellsText(row, firstCol, lastCol).trim();
        button.addEventListener('click', () => this.click(firstCol, row));
        p.append(cellsText(row, col, firstCol - 1).trim(), button);
        col = lastCol + 1;
      }
      p.append(cellsText(row, col, cols - 1).trimEnd());
      if (p.textContent.trim()) shown.push(p);
    }
    this.element.replaceChildren(...shown);
  }
}
