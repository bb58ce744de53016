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

// What the page says when the module could not be had, or null for the
// page's own message for a page from the disk (#disk), which cannot read
// the file beside it and names the one file, which needs no other.
export function loadFailure(protocol) {
  return protocol === 'file:' ? null : 'This browser cannot show the issue: it could not load and run its module.';
}
