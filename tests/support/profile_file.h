// A machine profile written from text into a temporary file for one test, removed afterwards.
// ProfileFile file("[M]\nNmin=5\n") or ProfileFile::Section("M", "Nmin=5\nTyUs=1\n").
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace usipost::testing {

// The section name that ProfileFile::Section uses when none is given.
inline constexpr char kTestSection[] = "MACHINE";

struct ProfileFile {
  std::string path;

  // Writes `text` byte for byte (line ends and encoding as given).
  explicit ProfileFile(std::string_view text) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/usipost_profile_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      ADD_FAILURE() << "cannot create a temporary profile file";
      return;
    }
    path = pattern;
    Write(fd, text);
  }

  // A file holding one section `[name]` followed by `lines`.
  static ProfileFile Section(std::string_view lines, std::string_view name = kTestSection) {
    std::string text = "[";
    text += name;
    text += "]\n";
    text += lines;
    if (!text.empty() && text.back() != '\n') text += '\n';
    return ProfileFile(text);
  }

  // Replaces the file's contents (to show what was read before the change).
  void Rewrite(std::string_view text) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      ADD_FAILURE() << "cannot rewrite " << path;
      return;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  const char* c_str() const { return path.c_str(); }

  ProfileFile(ProfileFile&& other) noexcept : path(std::move(other.path)) { other.path.clear(); }
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;
  ~ProfileFile() {
    if (!path.empty()) std::remove(path.c_str());
  }

 private:
  static void Write(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) {
        ADD_FAILURE() << "cannot write the temporary profile file";
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
};

}  // namespace usipost::testing
