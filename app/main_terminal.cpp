// The terminal build's entry: the reader in the controlling terminal.
#include "app/program.h"

int main() { QuillmorMain(); }
