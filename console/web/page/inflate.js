// Raw deflate data (RFC 1951) decoded at once, for the one-file page: its
// module is inlined deflated, and the page must have the module's bytes
// before its load event to draw the first frame by then. Only
// quillmor.html holds this script; the folder's page reads its module
// from quillmor.wasm.
'use strict';
globalThis.quillmorInflate = (input) => {
  const kLengthBase = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
    131, 163, 195, 227, 258];
  const kLengthExtra = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
  const kDistanceBase = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025,
    1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
  const kDistanceExtra = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12,
    12, 13, 13];
  const kCodeLengthOrder = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
  const kMaxBits = 15;
  const end = input.length * 8;
  const out = [];
  let at = 0;  // the next bit

  // count bits, the first the lowest; past the end the data is cut short.
  const bits = (count) => {
    if (at + count > end) throw new Error('the module is cut short');
    let value = 0;
    for (let i = 0; i < count; ++i, ++at) value |= ((input[at >> 3] >> (at & 7)) & 1) << i;
    return value;
  };

  // A canonical Huffman code from its lengths: how many codes of each
  // length, and the symbols in code order.
  const code = (lengths) => {
    const counts = new Array(kMaxBits + 1).fill(0);
    for (const length of lengths) ++counts[length];
    counts[0] = 0;
    const offsets = [0, 0];
    for (let length = 1; length < kMaxBits; ++length) offsets[length + 1] = offsets[length] + counts[length];
    const symbols = [];
    lengths.forEach((length, symbol) => length && (symbols[offsets[length]++] = symbol));
    return { counts, symbols };
  };

  // The next symbol, read a bit at a time.
  const decode = ({ counts, symbols }) => {
    let value = 0;
    let first = 0;
    let index = 0;
    for (let length = 1; length <= kMaxBits; ++length) {
      value |= bits(1);
      const count = counts[length];
      if (value - first < count) return symbols[index + value - first];
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    throw new Error('the module holds a bad code');
  };

  let last;
  do {
    last = bits(1);
    const type = bits(2);
    if (type === 0) {  // stored
      at = (at + 7) & ~7;
      const length = bits(16);
      bits(16);
      for (let i = 0; i < length; ++i) out.push(bits(8));
      continue;
    }
    let literals;
    let distances;
    if (type === 1) {  // the fixed codes
      literals = code([...new Array(144).fill(8), ...new Array(112).fill(9), ...new Array(24).fill(7),
        ...new Array(8).fill(8)]);
      distances = code(new Array(30).fill(5));
    } else if (type === 2) {  // codes of the block's own
      const literalCount = bits(5) + 257;
      const distanceCount = bits(5) + 1;
      const lengthCount = bits(4) + 4;
      const codeLengths = new Array(19).fill(0);
      for (let i = 0; i < lengthCount; ++i) codeLengths[kCodeLengthOrder[i]] = bits(3);
      const lengthCode = code(codeLengths);
      const lengths = [];
      while (lengths.length < literalCount + distanceCount) {
        const symbol = decode(lengthCode);
        if (symbol < 16) {
          lengths.push(symbol);
        } else {
          const [repeat, value] = symbol === 16 ? [3 + bits(2), lengths.at(-1) ?? 0]
            : symbol === 17 ? [3 + bits(3), 0] : [11 + bits(7), 0];
          for (let i = 0; i < repeat; ++i) lengths.push(value);
        }
      }
      literals = code(lengths.slice(0, literalCount));
      distances = code(lengths.slice(literalCount, literalCount + distanceCount));
    } else {
      throw new Error('the module holds a bad block');
    }
    for (let symbol = decode(literals); symbol !== 256; symbol = decode(literals)) {
      if (symbol < 256) {
        out.push(symbol);
        continue;
      }
      const index = symbol - 257;
      const length = kLengthBase[index] + bits(kLengthExtra[index]);
      const which = decode(distances);
      const distance = kDistanceBase[which] + bits(kDistanceExtra[which]);
      if (index >= kLengthBase.length || distance > out.length) throw new Error('the module holds a bad copy');
      for (let i = 0; i < length; ++i) out.push(out[out.length - distance]);
    }
  } while (!last);
  return Uint8Array.from(out);
};
