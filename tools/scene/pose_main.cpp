// karvelion-scene-pose SLOT|title [OUTPUT.inc]
//
// Writes the POV-Ray declarations for one slot (0 to 19) of the engine's cycle, or for the title
// card's machine, to OUTPUT.inc, or to standard output without it.

#include <charconv>
#include <fstream>
#include <iostream>
#include <string_view>

#include "Pose.h"
#include "PovInclude.h"

int main(int argc, char** argv) {
  using namespace karvelion::scene;
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: karvelion-scene-pose SLOT|title [OUTPUT.inc]\n";
    return 2;
  }
  const std::string_view text = argv[1];
  std::string declarations;
  if (text == "title") {
    declarations = povTitleDeclarations();
  } else {
    int slot = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), slot);
    if (error != std::errc{} || end != text.data() + text.size() || slot < 0 || slot >= kSlots) {
      std::cerr << "karvelion-scene-pose: give 'title' or a slot, a whole number from 0 to "
                << kSlots - 1 << ", not '" << text << "'\n";
      return 2;
    }
    declarations = povDeclarations(slot);
  }
  if (argc == 2) {
    std::cout << declarations;
    return std::cout ? 0 : 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << declarations;
  out.close();
  if (!out) {
    std::cerr << "karvelion-scene-pose: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
