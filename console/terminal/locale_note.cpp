#include "console/terminal/locale_note.h"

#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string_view>

namespace term {
namespace {

// A setting's value longer than this is cut short in the note.
constexpr size_t kShownValueBytes = 40;

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

bool IsUtf8(std::string_view codeset) {
  return SameLetters(codeset, "utf-8") || SameLetters(codeset, "utf8");
}

// The character set a locale's name gives: what follows its '.', up to a
// '@' modifier ("de_DE.utf8@euro"); empty when it gives none.
std::string_view NamedCodeset(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view rest = name.substr(dot + 1);
  return rest.substr(0, rest.find('@'));
}

// The value as the note shows it: printable ASCII, anything else a '?',
// and at most kShownValueBytes of it.
void AppendShown(std::string_view value, char* shown, size_t size) {
  size_t n = 0;
  for (size_t i = 0; i < value.size() && n + 1 < size; ++i) {
    if (i == kShownValueBytes) {
      for (int dot = 0; dot < 3 && n + 1 < size; ++dot) shown[n++] = '.';
      break;
    }
    const char c = value[i];
    shown[n++] = c >= 0x20 && c < 0x7F ? c : '?';
  }
  shown[n] = '\0';
}

}  // namespace

size_t LocaleNote(const LocaleFacts& facts, char* out, size_t size) {
  struct Setting {
    const char* name;
    const char* value;
  };
  const Setting settings[] = {{"LC_ALL", facts.lc_all}, {"LC_CTYPE", facts.lc_ctype}, {"LANG", facts.lang}};
  const Setting* in_force = nullptr;
  for (const Setting& s : settings) {
    if (s.value != nullptr && s.value[0] != '\0') {
      in_force = &s;
      break;
    }
  }
  const std::string_view codeset = facts.codeset != nullptr
                                       ? std::string_view(facts.codeset)
                                       : NamedCodeset(in_force != nullptr ? in_force->value : "");
  if (IsUtf8(codeset) || size == 0) return 0;
  int n = 0;
  if (in_force == nullptr) {
    n = snprintf(out, size,
                 "quillmor: no locale is set (LANG); if the page looked wrong, try LANG=C.UTF-8\n");
  } else {
    char shown[kShownValueBytes + 4];
    AppendShown(in_force->value, shown, sizeof shown);
    n = snprintf(out, size, "quillmor: %s=%s is not UTF-8; if the page looked wrong, try %s=C.UTF-8\n",
                 in_force->name, shown, in_force->name);
  }
  if (n < 0) return 0;
  return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

LocaleFacts ReadLocaleFacts() {
  // The character set is copied out before the locale is put back, which
  // may free the string nl_langinfo gave.
  static char codeset[64];
  static char before[256];
  LocaleFacts facts{getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"), nullptr};
  const char* current = setlocale(LC_CTYPE, nullptr);
  snprintf(before, sizeof before, "%s", current != nullptr ? current : "C");
  if (setlocale(LC_CTYPE, "") != nullptr) {
    snprintf(codeset, sizeof codeset, "%s", nl_langinfo(CODESET));
    facts.codeset = codeset;
  }
  setlocale(LC_CTYPE, before);
  return facts;
}

void WriteLocaleNote(int fd) {
  char note[160];
  const size_t n = LocaleNote(ReadLocaleFacts(), note, sizeof note);
  if (n > 0) {
    const ssize_t ignored = write(fd, note, n);  // a note only: nothing to do if it cannot go out
    (void)ignored;
  }
}

}  // namespace term
