// Getting the program's module: from the one-file page itself, or from the
// page's folder, and what the page says when it cannot.

// The compiled module, from inline (the one-file page's element holding
// it deflated, in base64) when given, or else the file the page names
// (file, beside it), whatever type the server gives it. Rejects when it
// cannot be had.
export async function loadModule(inline, file) {
  if (inline) {
    const packed = Uint8Array.from(atob(inline.textContent.trim()), (c) => c.charCodeAt(0));
    return WebAssembly.compile(globalThis.quillmorInflate(packed));
  }
  try {
    return await WebAssembly.compileStreaming(fetch(file));
  } catch (streaming) {
    // A server that does not say application/wasm: the bytes serve.
    const response = await fetch(file);
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    return WebAssembly.compile(await response.arrayBuffer());
  }
}

// What the page shows when the module could not be had: its text, and
// the one file's address when the text names it. From the disk a page
// cannot read the file beside it; the one file (in the folder above, as
// the build and the package lay them out) needs no other.
export function loadFailure(protocol) {
  return protocol === 'file:'
    ? {
      text: 'Opened from the disk, this page cannot load its module. Open quillmor.html, in the folder above ' +
        'this one: it is the whole page in one file.',
      link: { name: 'quillmor.html', href: '../quillmor.html' },
    }
    : { text: 'This browser cannot show the issue: it could not load and run its module.' };
}
