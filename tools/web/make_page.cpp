// Makes the web build's page files from their sources: the script as
// shipped (its modules joined from main.mjs, their comments, indentation and
// blank lines left out, so that the folder stays small) and quillmor.html, the page in one file with the
// script and the module inlined (the module deflated, in base64), which
// works opened straight from the disk.
//
// Usage: make_page PAGE_DIR MODULE OUTPUT_DIR
// PAGE_DIR holds index.html, the script's modules (main.mjs and what it
// imports) and inflate.js (the one file's decoder of its module); writes
// OUTPUT_DIR/quillmor.js and OUTPUT_DIR/quillmor.html. Exits 1 with a line
// on standard error when a file cannot be read or written, the modules
// cannot be joined or the script cannot be inlined.
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/file_io.h"
#include "tools/web/join_modules.h"

namespace {

constexpr int kRawDeflateWindowBits = -15;  // deflate without a zlib header
constexpr int kDeflateMemLevel = 9;

// The script without whole-line comments, end-of-line comments (set off by
// two blanks, as the source writes them), indentation and blank lines.
std::string StripScript(const std::string& source) {
  std::string out;
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
    line.erase(0, first);
    const size_t comment = line.find("  // ");
    if (comment != std::string::npos) line.erase(comment);
    line.erase(line.find_last_not_of(" \t") + 1);
    out += line + '\n';
  }
  return out;
}

bool Deflate(const std::string& data, std::string* out) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, kRawDeflateWindowBits, kDeflateMemLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return false;
  }
  std::vector<unsigned char> packed(deflateBound(&stream, data.size()));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const bool ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out->assign(reinterpret_cast<char*>(packed.data()), stream.total_out);
  deflateEnd(&stream);
  return ok;
}

std::string Base64(const std::string& data) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t left = data.size() - i;
    uint32_t word = static_cast<unsigned char>(data[i]) << 16;
    if (left > 1) word |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (left > 2) word |= static_cast<unsigned char>(data[i + 2]);
    out += kDigits[(word >> 18) & 63];
    out += kDigits[(word >> 12) & 63];
    out += left > 1 ? kDigits[(word >> 6) & 63] : '=';
    out += left > 2 ? kDigits[word & 63] : '=';
  }
  return out;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "make_page: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: make_page PAGE_DIR MODULE OUTPUT_DIR");
  const std::string page_dir = argv[1];
  const std::string output_dir = argv[3];
  std::string html;
  std::string script;
  std::string module;
  std::string inflate;
  if (!tools::ReadFile((page_dir + "/inflate.js").c_str(), &inflate))
    return Fail("cannot read " + page_dir + "/inflate.js");
  if (!tools::ReadFile((page_dir + "/index.html").c_str(), &html))
    return Fail("cannot read " + page_dir + "/index.html");
  std::string error;
  if (!tools::JoinModules(page_dir, "main.mjs", &script, &error)) return Fail(error);
  if (!tools::ReadFile(argv[2], &module)) return Fail(std::string("cannot read ") + argv[2]);
  const std::string shipped = StripScript(script);
  if (!tools::WriteFile((output_dir + "/quillmor.js").c_str(), shipped.data(), shipped.size()))
    return Fail("cannot write quillmor.js");

  // The one file: the script and the module in place of the script's
  // element; the links to the folder's other files (manifest, icon) left
  // out, and the script registers no service worker there.
  const std::string element = "<script src=\"quillmor.js\"></script>";
  const size_t at = html.find(element);
  if (at == std::string::npos) return Fail("index.html has no " + element);
  const std::string decoder = StripScript(inflate);
  if ((shipped + decoder).find("</") != std::string::npos)
    return Fail("a script cannot be inlined: it holds \"</\"");
  std::string packed;
  if (!Deflate(module, &packed)) return Fail("cannot deflate the module");
  html.replace(at, element.size(),
               "<script id=\"module\" type=\"application/octet-stream\">" + Base64(packed) +
                   "</script>\n<script>\n" + decoder + "</script>\n<script>\n" + shipped + "</script>");
  for (const char* own : {"<link rel=\"manifest\"", "<link rel=\"icon\""}) {
    const size_t link = html.find(own);
    if (link != std::string::npos) html.erase(link, html.find('\n', link) + 1 - link);
  }
  if (!tools::WriteFile((output_dir + "/quillmor.html").c_str(), html.data(), html.size()))
    return Fail("cannot write quillmor.html");
  return 0;
}
