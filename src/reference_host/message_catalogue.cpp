// The reference host's English texts of the host messages. Each format takes exactly the
// arguments the module passes for its number, in that order, so printing one never reads an
// argument that was not given.
#include "reference_host/memory_host.h"

#include <vector>

namespace usipost::reference_host {
namespace {

struct MessageText {
  int number;          // host message number
  const char* format;  // printf format; its conversions match the module's arguments
};

const MessageText kMessageTexts[] = {
    {0, "Toolpath %d of layer %d is missing"},                              // index, layer
    {1, "Toolpath %s cannot be opened"},                                    // name
    {2, "Toolpath %s is outside the machine travel: %s"},                   // name, directions
    {3, "Toolpath %s: %s"},                                                 // name, reason
    {4, "Cylinder sections too close: %c %f and %c %f (at least %f apart)"},  // letter, real x2, real
    {5, "Toolpath %s, tool %s: tool number %d outside [%d, %d] (T%d to T%d)"},  // name, tool, 5 ints
    {6, "Toolpath %s, tool %s: corrector %d outside [%d, %d]"},             // name, tool, 3 ints
    {7, "Toolpath %s: tool %s could not be stored in the tool database"},   // name, tool
    {8, "Write failure on \"%s\" (program %d, %d blocks in the file)"},     // text, 2 ints
    {10, "Toolpath %s: tool %s has no usable copy left"},                   // name, tool
    {20, "The axis frame points do not define a frame"},
    {21, "Toolpath %s: arcs cannot be mapped through the axis frame"},      // name
    {22, "Toolpath %s: arcs cannot be mapped onto the cylinder"},           // name
    {23, "Toolpath %s: cylinder diameter %f below the minimum %f"},         // name, 2 reals
    {25, "The axis frame points must lie where the %c angle is zero"},      // letter
    {26, "The first and third axis frame points differ along %c"},          // letter
    {40, "Toolpath %s: tool %s is unknown to the tool database"},           // name, tool
    {53, "The final depth ZF lies above the start depth ZD"},
    {54, "The start depth ZD lies above the clearance level ZP"},
    {55, "The Z level ZG is negative"},
    {56, "The clearance level ZP lies above the start position"},
    {57, "The clearance level ZP lies above the retract position"},
    {58, "The clearance level ZP lies above the tool-change position"},
};

}  // namespace

std::vector<int> MessageNumbers() {
  std::vector<int> numbers;
  for (const MessageText& text : kMessageTexts) numbers.push_back(text.number);
  return numbers;
}

const char* MessageFormat(int number) {
  for (const MessageText& text : kMessageTexts) {
    if (text.number == number) return text.format;
  }
  return nullptr;
}

}  // namespace usipost::reference_host
