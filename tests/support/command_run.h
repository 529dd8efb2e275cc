// Runs the usipost command for real (the program named by USIPOST_CLI) and captures its exit
// status, standard output and standard error; with a scratch folder for the files a test makes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace usipost::testing {

struct CommandResult {
  int status = -1;   // exit status; -1 when the command did not exit normally
  std::string out;   // standard output
  std::string err;   // standard error
};

inline std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A folder of its own for one test, removed afterwards.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/usipost_cli_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch folder";
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// The usipost program under test, from USIPOST_CLI.
inline std::string CliPath() {
  const char* cli = std::getenv("USIPOST_CLI");
  return cli != nullptr ? cli : "";
}

// Runs `usipost ARGS...` with its output captured in files beside `scratch`.
inline CommandResult RunUsipost(const std::vector<std::string>& args, const ScratchDir& scratch) {
  CommandResult result;
  const std::string cli = CliPath();
  if (cli.empty()) {
    ADD_FAILURE() << "USIPOST_CLI is not set";
    return result;
  }
  std::string command = ShellQuoted(cli);
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  const std::string outPath = scratch / ".stdout";
  const std::string errPath = scratch / ".stderr";
  command += " >" + ShellQuoted(outPath) + " 2>" + ShellQuoted(errPath) + " </dev/null";
  const int raw = std::system(command.c_str());
  if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  result.out = ReadFileBytes(outPath);
  result.err = ReadFileBytes(errPath);
  return result;
}

}  // namespace usipost::testing
