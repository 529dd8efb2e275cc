// The regular-file check of the command's named inputs: stat, which never blocks on a FIFO.
#include "cli/files/input_file.h"

#include <sys/stat.h>

namespace usipost::cli {

std::string NotARegularFile(const std::string& path, const std::string& what) {
  struct stat st;
  if (path == "-" || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
    return "";
  const char* kind = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                                                                  : "a socket";
  return what + " " + path + " is " + kind + ", not a regular file";
}

}  // namespace usipost::cli
