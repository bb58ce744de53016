// The reader in a desktop window that shows the PC's colour text screen.
#include "app/program.h"

int main() { QuillmorMain(); }
