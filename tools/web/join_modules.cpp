/*
 * Joins JavaScript modules that import from one another into a single plain script. Starting at
 * the entry module, each file is split line by line into its imports, exports, top-level names and
 * remaining body; its imports are joined first, so a body lands in the output after the bodies it
 * depends on. All bodies end up in one shared function scope, which is why import lines and export
 * keywords are dropped and a top-level name may be declared only once. The syntax is matched as
 * text, one line at a time, and an import or export in another form is an error.
 */
#include "tools/web/join_modules.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "tools/file_io.h"

namespace tools {
namespace {

struct Import {
  std::vector<std::string> names;
  std::string file;
};

struct Module {
  std::vector<Import> imports;
  std::vector<std::string> exports;
  std::vector<std::string> declared;  // every name declared at its top level
  std::string body;
};

// The trailing space is part of each match, so a line starting with "constant" is no declaration.
constexpr const char* kDeclarations[] = {"async function ", "function ", "class ", "const ", "let "};

// The cast matters: isalnum is undefined for a negative char, which a UTF-8 byte can be.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; }

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The identifier at the start of text, or "".
std::string NameAt(const std::string& text) {
  size_t end = 0;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  return text.substr(0, end);
}

// `import { a, b } from './name.mjs';`
bool ParseImport(const std::string& line, Import* out) {
  const std::string head = "import {";
  const size_t close = line.find('}');
  if (line.compare(0, head.size(), head) != 0 || close == std::string::npos) return false;
  std::string list = line.substr(head.size(), close - head.size());
  size_t start = 0;
  // The bound includes list.size() so that the empty piece after a final comma is still looked at:
  // "a," and an empty list are both refused.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = Trim(list.substr(start, comma - start));
    // "a as b" fails here, since NameAt stops at "a"; renaming could not work once the bodies
    // share a scope.
    if (name.empty() || NameAt(name) != name) return false;
    out->names.push_back(name);
    start = comma + 1;
  }
  const std::string from = Trim(line.substr(close + 1));
  const std::string prefix = "from './";
  const std::string suffix = ".mjs';";
  if (from.compare(0, prefix.size(), prefix) != 0 || from.size() < prefix.size() + suffix.size() ||
      from.compare(from.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  // Drops the closing quote and semicolon but keeps the extension: "from './name.mjs';" has 18
  // characters, less 8 and 2 leaves the 8 of "name.mjs".
  out->file = from.substr(prefix.size(), from.size() - prefix.size() - 2);
  return out->file.find('/') == std::string::npos;
}

// Whether line begins a top-level declaration, and the name it declares
// (empty when no name follows the keyword).
bool Declares(const std::string& line, std::string* name) {
  // Top level means the keyword stands in the first column; indented declarations are not counted.
  for (const char* keyword : kDeclarations) {
    const std::string k = keyword;
    if (line.compare(0, k.size(), k) != 0) continue;
    *name = NameAt(line.substr(k.size()));
    return true;
  }
  return false;
}

// The name an `export` line declares, the line left without its `export`.
bool ParseExport(std::string* line, std::string* name) {
  std::string rest = line->substr(std::string("export ").size());
  if (!Declares(rest, name) || name->empty()) return false;
  *line = rest;
  return true;
}

bool ParseModule(const std::string& text, const std::string& file, Module* out, std::string* error) {
  size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const std::string where = file + ":" + std::to_string(number) + ": ";
    // A bare "import" is caught too, so an import spread over several lines is reported instead of
    // copied into the body.
    if (line.compare(0, 7, "import ") == 0 || line == "import") {
      Import import;
      if (!ParseImport(line, &import)) {
        *error = where + "not an import of names from a module beside it";
        return false;
      }
      out->imports.push_back(import);
      continue;
    }
    if (line.compare(0, 7, "export ") == 0) {
      std::string name;
      if (!ParseExport(&line, &name)) {
        *error = where + "not an export of one declaration";
        return false;
      }
      out->exports.push_back(name);
    }
    std::string declared;
    // The line has lost its export by now, so an exported name is recorded here as well as in
    // exports.
    if (Declares(line, &declared)) out->declared.push_back(declared);
    out->body += line + '\n';
  }
  return true;
}

struct Joiner {
  const std::string& dir;
  std::map<std::string, Module> modules;
  std::set<std::string> open;                   // being joined, for the cycle check
  std::map<std::string, std::string> declarer;  // each top-level name's module
  std::string out;
  std::string error;

  bool Join(const std::string& file) {
    // A finished module counts as joined, so one imported from two places is written once.
    if (modules.count(file) != 0) return true;
    if (open.count(file) != 0) {
      error = file + ": an import cycle";
      return false;
    }
    std::string text;
    if (!ReadFile((dir + "/" + file).c_str(), &text)) {
      error = "cannot read " + dir + "/" + file;
      return false;
    }
    Module module;
    if (!ParseModule(text, file, &module, &error)) return false;
    open.insert(file);
    for (const Import& import : module.imports) {
      if (!Join(import.file)) return false;
      // Join returned true, so the entry exists and the lookup adds nothing.
      const std::vector<std::string>& given = modules[import.file].exports;
      for (const std::string& name : import.names) {
        if (std::find(given.begin(), given.end(), name) == given.end()) {
          error = file + ": " + import.file + " exports no " + name;
          return false;
        }
      }
    }
    open.erase(file);
    for (const std::string& name : module.declared) {
      // emplace keeps the earlier entry, so on a clash the message can name the module that
      // declared it first.
      const auto [at, added] = declarer.emplace(name, file);
      if (!added) {
        error = file + " and " + at->second + " both declare " + name;
        return false;
      }
    }
    // Written only after the imports' own calls have returned, which puts dependencies first.
    out += "// " + file + "\n" + module.body;
    modules[file] = module;
    return true;
  }
};

}  // namespace

bool JoinModules(const std::string& dir, const std::string& entry, std::string* script, std::string* error) {
  // Modules are strict by definition but a plain script is not, hence the directive; the function
  // keeps the names out of the global scope. On failure script is left untouched.
  Joiner joiner{dir, {}, {}, {}, "'use strict';\n(() => {\n", {}};
  if (!joiner.Join(entry)) {
    *error = joiner.error;
    return false;
  }
  *script = joiner.out + "})();\n";
  return true;
}

}  // namespace tools
