// The reader in a desktop window that shows the PC's colour text screen.
#include "app/command_line.h"
#include "app/program.h"

int main(int argc, char** argv) {
  HandleCommandLine(argc, argv, {"quillmor-window", "in a desktop window"});
  QuillmorMain();
}
