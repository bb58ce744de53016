// Joins the page's script modules into one classic script, so that the page
// loads one file (and the one-file page can hold it inline) while each
// module can still be loaded alone (by node:test).
#pragma once

#include <string>

namespace tools {

// The modules reachable from entry (a file name in dir) joined into one
// script: their bodies, each after the modules it imports and the entry's
// last, in one function's scope, so that the minifier sees the whole and an
// import is the name itself. So no two modules may declare the same name at
// their top level (a declaration there starts its line: `function`,
// `async function`, `class`, `const` or `let`, then the name).
// The modules may hold only these forms of import and export, each on one
// line: `import { a, b } from './name.mjs';` and `export` before such a
// declaration of one name. False, with what is wrong in *error, for
// anything else, a name imported that its module does not export, a name
// two modules declare, a file that cannot be read or an import cycle.
bool JoinModules(const std::string& dir, const std::string& entry, std::string* script, std::string* error);

}  // namespace tools
