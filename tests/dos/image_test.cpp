// What the code of QUILLMOR.COM asks of the processor, read from its
// disassembly (objdump of the linked image before it became a .COM): no
// floating-point instruction anywhere, and a start-up whose processor check
// an 8086 can run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "tests/dos/dos_build.h"

namespace {

struct Instruction {
  std::string address;
  std::vector<int> bytes;  // the instruction's bytes on its first line
  std::string text;        // mnemonic and operands
  std::string label;       // the symbol it follows, as objdump names it
};

// The image's code, one entry per instruction, in address order.
std::vector<Instruction> Disassembly() {
  std::vector<Instruction> code;
  std::string listing;
  if (support::RunCommand({"objdump", "-d", "-m", "i8086", QUILLMOR_DOS_BUILD_DIR "/QUILLMOR.elf"}, {},
                          &listing) != 0) {
    return code;
  }
  std::istringstream lines(listing);
  std::string label;
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find(" <");
    if (open != std::string::npos && line.size() > 2 && line.compare(line.size() - 2, 2, ">:") == 0) {
      label = line.substr(open + 2, line.size() - open - 4);
      continue;
    }
    // "address:<TAB>bytes<TAB>instruction"; a line without the instruction
    // carries the rest of a long instruction's bytes.
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    Instruction in;
    in.address = line.substr(line.find_first_not_of(' '), tab1 - 1 - line.find_first_not_of(' '));
    std::istringstream hex(line.substr(tab1 + 1, tab2 - tab1 - 1));
    std::string byte;
    while (hex >> byte) in.bytes.push_back(std::stoi(byte, nullptr, 16));
    in.text = line.substr(tab2 + 1);
    in.label = label;
    code.push_back(in);
  }
  return code;
}

std::string Mnemonic(const Instruction& in) { return in.text.substr(0, in.text.find(' ')); }

TEST(DosImageEndToEnd, HasNoFloatingPointInstruction) {
  QUILLMOR_SKIP_WITHOUT_DOS_BUILD();
  const std::vector<Instruction> code = Disassembly();
  ASSERT_GT(code.size(), 1000u) << "no disassembly of QUILLMOR.elf: build the dos preset first";
  for (const Instruction& in : code) {
    // Every x87 instruction (escape opcodes D8h to DFh, and WAIT) is one
    // whose mnemonic objdump starts with f.
    EXPECT_NE(Mnemonic(in)[0], 'f') << in.address << " in " << in.label << ": " << in.text;
  }
}

// From the entry to the end of the check: 16-bit operands and addresses,
// one-byte opcodes an 8086 knows, no FS or GS, and an INT 21h exit.
TEST(DosImageEndToEnd, ProcessorCheckRunsOnAnEightyEightySix) {
  QUILLMOR_SKIP_WITHOUT_DOS_BUILD();
  const std::vector<Instruction> code = Disassembly();
  bool in_check = false;
  bool reached_end = false;
  int exits = 0;
  for (const Instruction& in : code) {
    if (in.label == "_start") in_check = true;
    if (in.label == "processor_ok") {
      reached_end = in_check;
      break;
    }
    if (!in_check) continue;
    ASSERT_FALSE(in.bytes.empty()) << in.address;
    const int opcode = in.bytes[0];
    const bool later_processor = opcode == 0x0F || (opcode >= 0x60 && opcode <= 0x6F) || opcode == 0xC0 ||
                                 opcode == 0xC1 || opcode == 0xC8 || opcode == 0xC9 ||
                                 (opcode >= 0xD8 && opcode <= 0xDF);
    EXPECT_FALSE(later_processor) << in.address << ": " << in.text;
    if (in.bytes.size() == 2 && opcode == 0xCD && in.bytes[1] == 0x21) ++exits;
  }
  EXPECT_TRUE(reached_end) << "no _start followed by processor_ok";
  EXPECT_EQ(exits, 2) << "the message and the exit through DOS";
}

}  // namespace
