// The terminal build's entry: the reader in the controlling terminal.
#include "app/command_line.h"
#include "app/program.h"

int main(int argc, char** argv) {
  HandleCommandLine(argc, argv, {"quillmor", "in the terminal it runs in"});
  QuillmorMain();
}
