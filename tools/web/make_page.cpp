// Makes the web build's page files from their sources, in two steps with
// the script's minifier between them:
//
//   make_page join PAGE_DIR ENTRY OUT
//     joins the modules reachable from PAGE_DIR/ENTRY into the one script
//     the page loads (join_modules.h), written to OUT;
//   make_page page PAGE_DIR SCRIPT DECODER WORKER MODULE ICON OUTPUT_DIR
//                  ONE_FILE
//     writes the served page to OUTPUT_DIR (WORKER: its service worker,
//     minified, the page's sw.js; ICON: the manifest's raster icon, the
//     page's icon-192.png), and ONE_FILE, the page in one
//     file with the script, DECODER (the one file's inflater of its
//     module, minified) and MODULE inlined (deflated, in base64), which
//     works opened straight from the disk.
//
// The served page: index.html, the script and the module, each of these
// two named by its content's hash (quillmor.HASH.js, quillmor.HASH.wasm)
// and both named by the page, so that a page can only ever run with its
// own script and module, whatever a cache kept; the
// service worker sw.js, versioned by a hash of all the page's files, which
// it lists; and the manifest and icons as they stand. Hashed files of an
// earlier build are removed, so the folder holds one page.
//
// Exits 1 with a line on standard error when a file cannot be read or
// written, the modules cannot be joined or a script cannot be inlined.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/file_io.h"
#include "tools/web/join_modules.h"

namespace {

constexpr int kRawDeflateWindowBits = -15;  // deflate without a zlib header
constexpr int kDeflateMemLevel = 9;

// The page's files that the build takes as they stand.
constexpr const char* kStaticFiles[] = {"quillmor.webmanifest", "icon.svg"};
// The raster icon's name in the page, as the manifest names it.
constexpr const char* kRasterIcon = "icon-192.png";
// What the sources hold in place of the names and the version.
constexpr const char* kScriptElement = "<script src=\"quillmor.js\"></script>";
constexpr const char* kWorkerVersion = "@VERSION@";
constexpr const char* kWorkerFiles = "@FILES@";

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

bool Read(const std::string& path, std::string* out, std::string* error) {
  if (tools::ReadFile(path.c_str(), out)) return true;
  *error = "cannot read " + path;
  return false;
}

bool Write(const std::string& path, const std::string& data, std::string* error) {
  if (tools::WriteFile(path.c_str(), data.data(), data.size())) return true;
  *error = "cannot write " + path;
  return false;
}

// 32-bit FNV-1a of data, in 8 hexadecimal digits: a name that changes
// with the content (the page's names are random to gzip, so short).
std::string ContentHash(const std::string& data) {
  uint32_t hash = 0x811c9dc5u;
  for (const char c : data) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x01000193u;
  }
  char text[9];
  std::snprintf(text, sizeof text, "%08" PRIx32, hash);
  return text;
}

// Replaces the one occurrence of what in text by with; false when there is
// not exactly one.
bool ReplaceOnce(std::string* text, const std::string& what, const std::string& with,
                 const std::string& where, std::string* error) {
  const size_t at = text->find(what);
  if (at == std::string::npos || text->find(what, at + 1) != std::string::npos) {
    *error = where + " must hold " + what + " exactly once";
    return false;
  }
  text->replace(at, what.size(), with);
  return true;
}

// html with its style sheet's blanks left out where CSS does not need
// them (each run of white space becomes one blank, and none is kept beside
// { } ; , > or after a colon; a blank before a colon can be a descendant
// selector's, so it stays; the page's sheet holds no strings), and the
// line ends between its elements.
std::string CompactStyle(std::string html) {
  const size_t open = html.find("<style>");
  const size_t close = html.find("</style>");
  if (open == std::string::npos || close == std::string::npos || close < open) return html;
  const std::string sheet = html.substr(open + 7, close - open - 7);
  std::string out;
  const std::string tight = "{};,>";
  for (size_t i = 0; i < sheet.size(); ++i) {
    const char c = sheet[i];
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      const bool after = !out.empty() && (tight.find(out.back()) != std::string::npos || out.back() == ':');
      size_t next = i;
      while (next < sheet.size() && std::isspace(static_cast<unsigned char>(sheet[next])) != 0) ++next;
      const bool before = next == sheet.size() || tight.find(sheet[next]) != std::string::npos;
      if (!out.empty() && !after && !before) out += ' ';
      i = next - 1;
      continue;
    }
    out += c;
  }
  html.replace(open + 7, close - open - 7, out);
  // and no line end between two elements
  for (size_t at = html.find(">\n<"); at != std::string::npos; at = html.find(">\n<", at))
    html.erase(at + 1, 1);
  return html;
}

// The one file: the module, the decoder and the script in place of the
// script's element; the links to the folder's other files (manifest,
// icon) left out, and the script registers no service worker there.
bool OneFile(std::string html, const std::string& script, const std::string& decoder,
             const std::string& module, std::string* out, std::string* error) {
  if ((script + decoder).find("</") != std::string::npos) {
    *error = "a script cannot be inlined: it holds \"</\"";
    return false;
  }
  std::string packed;
  if (!Deflate(module, &packed)) {
    *error = "cannot deflate the module";
    return false;
  }
  if (!ReplaceOnce(&html, kScriptElement,
                   "<script id=\"module\" type=\"application/octet-stream\">" + Base64(packed) +
                       "</script>\n<script>\n" + decoder + "\n</script>\n<script>\n" + script + "\n</script>",
                   "index.html", error)) {
    return false;
  }
  for (const char* own : {"<link rel=\"manifest\"", "<link rel=\"icon\""}) {
    const size_t link = html.find(own);
    if (link != std::string::npos) html.erase(link, html.find('>', link) + 1 - link);
  }
  *out = html;
  return true;
}

// Removes the scripts and modules of earlier builds from dir, all but keep.
bool RemoveStale(const std::string& dir, const std::vector<std::string>& keep, std::string* error) {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(dir, failed)) {
    const std::string name = entry.path().filename().string();
    const bool script_or_module =
        name.starts_with("quillmor.") && (name.ends_with(".js") || name.ends_with(".wasm"));
    if (script_or_module && std::find(keep.begin(), keep.end(), name) == keep.end() &&
        !std::filesystem::remove(entry.path(), failed)) {
      break;
    }
  }
  if (!failed) return true;
  *error = "cannot tidy " + dir + ": " + failed.message();
  return false;
}

// The served page in output_dir.
bool ServedPage(const std::string& page_dir, std::string html, const std::string& script, std::string worker,
                const std::string& module, const std::string& raster_icon, const std::string& output_dir,
                std::string* error) {
  const std::string module_name = "quillmor." + ContentHash(module) + ".wasm";
  const std::string script_name = "quillmor." + ContentHash(script) + ".js";
  if (!ReplaceOnce(&html, kScriptElement,
                   "<script src=\"" + script_name + "\" data-module=\"" + module_name + "\"></script>",
                   "index.html", error)) {
    return false;
  }
  std::string files = "index.html " + script_name + " " + module_name;
  std::string all = html + script + module;
  // Each copied file as its source and its name in the page.
  std::vector<std::pair<std::string, std::string>> copied;
  for (const char* name : kStaticFiles) copied.emplace_back(page_dir + "/" + name, name);
  copied.emplace_back(raster_icon, kRasterIcon);
  for (const auto& [source, name] : copied) {
    std::string bytes;
    if (!Read(source, &bytes, error) || !Write(output_dir + "/" + name, bytes, error)) return false;
    files += " " + name;
    all += bytes;
  }
  return ReplaceOnce(&worker, kWorkerVersion, ContentHash(all), "sw.js", error) &&
         ReplaceOnce(&worker, kWorkerFiles, files, "sw.js", error) &&
         RemoveStale(output_dir, {script_name, module_name}, error) &&
         Write(output_dir + "/" + module_name, module, error) &&
         Write(output_dir + "/" + script_name, script, error) &&
         Write(output_dir + "/sw.js", worker, error) && Write(output_dir + "/index.html", html, error);
}

int Page(const std::string& page_dir, const std::string& script_path, const std::string& decoder_path,
         const std::string& worker_path, const std::string& module_path, const std::string& raster_icon,
         const std::string& output_dir, const std::string& one_file_path) {
  std::string html;
  std::string script;
  std::string decoder;
  std::string worker;
  std::string module;
  std::string one_file;
  std::string error;
  if (!Read(page_dir + "/index.html", &html, &error)) return Fail(error);
  html = CompactStyle(html);
  if (!Read(script_path, &script, &error) || !Read(decoder_path, &decoder, &error) ||
      !Read(worker_path, &worker, &error) || !Read(module_path, &module, &error) ||
      !ServedPage(page_dir, html, script, worker, module, raster_icon, output_dir, &error) ||
      !OneFile(html, script, decoder, module, &one_file, &error) || !Write(one_file_path, one_file, &error)) {
    return Fail(error);
  }
  return 0;
}

int Join(const std::string& page_dir, const std::string& entry, const std::string& out) {
  std::string script;
  std::string error;
  if (!tools::JoinModules(page_dir, entry, &script, &error) || !Write(out, script, &error))
    return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "join" && argc == 5) return Join(argv[2], argv[3], argv[4]);
  if (mode == "page" && argc == 10)
    return Page(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argv[8], argv[9]);
  return Fail(
      "usage: make_page join PAGE_DIR ENTRY OUT\n"
      "       make_page page PAGE_DIR SCRIPT DECODER WORKER MODULE ICON OUTPUT_DIR ONE_FILE");
}
