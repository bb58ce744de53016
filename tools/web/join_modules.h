// Joins the page's script modules into one classic script, so that the page
// loads one file (and the one-file page can hold it inline) while each
// module keeps its own scope and can be loaded alone (by node:test).
#pragma once

#include <string>

namespace tools {

// The modules reachable from entry (a file name in dir) joined into one
// script: each module's body in a function of its own, run once after the
// modules it imports, returning what it exports; the entry's runs last.
// The modules may hold only these forms of import and export, each on one
// line: `import { a, b } from './name.mjs';` and `export` before a
// `function`, `async function`, `class`, `const` or `let` declaration of
// one name. False, with what is wrong in *error, for anything else, a name
// imported that its module does not export, a file that cannot be read or
// an import cycle.
bool JoinModules(const std::string& dir, const std::string& entry, std::string* script, std::string* error);

}  // namespace tools
