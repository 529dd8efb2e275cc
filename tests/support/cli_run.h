// Test support for the usipost command: a temporary folder per test, running the real program
// (USIPOST_CLI) with its exit status, stdout and stderr, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace usipost::testing {

inline std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

inline std::string Cli() { return EnvPath("USIPOST_CLI"); }

// Starts `usipost ARGS` without waiting, its descriptors as `actions` sets them: the child's id,
// or -1.
inline pid_t SpawnCli(const std::vector<std::string>& args,
                      const posix_spawn_file_actions_t* actions) {
  std::vector<std::string> all = {Cli()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, all[0].c_str(), actions, nullptr, argv.data(), environ) != 0) pid = -1;
  return pid;
}
inline std::string SourceDir() { return EnvPath("USIPOST_SOURCE_DIR"); }

// A path or argument quoted for the shell.
inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A fresh folder, removed with everything in it after the test.
struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "usipost-cli-XXXXXX").string();
    path = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

struct CommandResult {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out;  // stdout
  std::string err;  // stderr
};

// Runs a shell script in `dir` with stdin closed; its exit status, stdout and stderr.
inline CommandResult RunShell(const TempDir& dir, const std::string& script) {
  std::string out = dir / ".stdout", err = dir / ".stderr";
  std::string command = "cd " + Quote(dir.path) + " && { " + script + "\n} >" + Quote(out) + " 2>" +
                        Quote(err) + " </dev/null";
  int raw = std::system(command.c_str());
  CommandResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadText(out);
  r.err = ReadText(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

// Runs "usipost ARGS" in `dir` (arguments already quoted as needed).
inline CommandResult RunCli(const TempDir& dir, const std::string& args) {
  return RunShell(dir, Quote(Cli()) + " " + args);
}

// The names of the files in a folder, sorted (hidden ones included).
inline std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace usipost::testing
