// Finding the file of a subroutine the program calls but does not define. The name comes from
// the program, so it is kept to one file name inside the search folders.
#include "gcode/subroutine_files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace usipost::gcode {

// A label in angle brackets loses them and a numbered one is used as it stands: "<probe>" gives
// "probe.ngc" and "100" gives "100.ngc". On refusal `fileName` keeps its old content.
bool SubroutineFileName(const std::string& label, int column, std::string* fileName,
                        ImportError* error) {
  // The length check comes first so that a lone "<" is not taken for a bracketed name; "<>" passes
  // it and leaves an empty name, refused below.
  const bool named = label.size() >= 2 && label.front() == '<' && label.back() == '>';
  const std::string name = named ? label.substr(1, label.size() - 2) : label;
  // The first match gives the reason, so "a/../b" is reported for its "/".
  const char* unsafe = name.find('/') != std::string::npos    ? "\"/\""
                       : name.find('\\') != std::string::npos ? "\"\\\""
                       : name.find("..") != std::string::npos ? "\"..\""
                       : name.empty()                         ? "no letter"
                                                              : nullptr;
  // A control character replaces any reason found above. The cast keeps bytes from 0x80 up, as in
  // UTF-8 names, from comparing as negative where char is signed.
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) unsafe = "a control character";
  }
  if (unsafe != nullptr) {
    return SetError(error, column,
                    "the subroutine o%s is not defined, and its name holds %s: it cannot name a "
                    "file of the search folders",
                    label.c_str(), unsafe);
  }
  *fileName = name + ".ngc";
  return true;
}

std::string FindSubroutineFile(const std::vector<std::string>& folders,
                               const std::string& fileName) {
  for (const std::string& folder : folders) {
    // An empty folder adds no slash, which would turn the name into a path from the root; the bare
    // name is looked up in the current directory.
    const std::string path = folder.empty() || folder.back() == '/' ? folder + fileName
                                                                    : folder + "/" + fileName;
    struct stat st;
    // A directory of that name or an unreadable file does not end the search: the next folder is
    // tried. stat follows symbolic links, so a link to a regular file counts.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0) {
      return path;
    }
  }
  return "";
}

std::vector<std::string> SubroutineFolders(const std::string& programFolder,
                                           const std::vector<std::string>& includes) {
  std::vector<std::string> folders;
  if (!programFolder.empty()) folders.push_back(programFolder);
  folders.insert(folders.end(), includes.begin(), includes.end());
  return folders;
}

}  // namespace usipost::gcode
