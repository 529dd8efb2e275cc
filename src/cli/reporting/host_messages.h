// What the command says on stderr: the module's messages and the host's own, each as one line
// "usipost: <text>". Module texts are Latin-1 where they are not UTF-8 (the degree sign is the
// byte 0xB0) and are converted; control characters never reach the terminal.
#pragma once

#include <string>
#include <string_view>

namespace usipost::cli {

// UTF-8 of a text that may hold Latin-1 bytes: valid UTF-8 sequences are kept, every other byte
// of 0x80 or more is taken as a Latin-1 character. Control characters other than tab become '?'.
std::string DisplayText(std::string_view text);

// A message for the terminal. A text with control bytes in it carries bytes that are not text
// (a binary record in a write failure): every byte outside printable ASCII is then shown as
// \xNN (\r, \n and \t by their names), so nothing is lost or mistaken for a Latin-1 letter.
// Otherwise DisplayText.
std::string MessageText(std::string_view text);

// Prints "usipost: <text>" on stderr (the text through MessageText, trailing line ends dropped).
// A progress line on the terminal is cleared first.
void PrintMessage(std::string_view text);

// The command's own reports, in one style on stderr: "usipost: error: <text>",
// "usipost: warning: <text>" and "hint: <text>" (texts as PrintMessage takes them).
void PrintError(std::string_view text);
void PrintWarning(std::string_view text);
void PrintHint(std::string_view text);

// Printed before each message, to clear a progress line (progress.cpp installs it).
void SetBeforeMessage(void (*clear)());

}  // namespace usipost::cli
