// Reading a program file ahead of its execution: a thread of its own reads the file in chunks,
// splits it into lines and parses each into its words, in batches of lines that the importing
// thread executes in order. Parsing and executing then run side by side; a fixed ring of
// batches bounds the memory whatever the length of the program.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "gcode/block_words.h"

namespace usipost::gcode {

inline constexpr int kBatchLines = 1024;  // lines parsed per batch
inline constexpr int kBatchCount = 4;     // batches parsed ahead of the execution at most
// Bytes of a comment kept: more than a toolpath name takes, so a name cut from it is the same.
inline constexpr int kCommentKept = 72;

struct ParsedLine {
  BlockWords words;           // its comment points into `comment`
  char comment[kCommentKept];  // the start of the line's comment
};

// How a batch ends.
enum class BatchEnd {
  kMoreFollow,  // the next batch continues the program
  kBadLine,     // the line after the batch's lines cannot be parsed: `error` (column, message)
  kFileError,   // the file cannot be read on: `error` (with its line)
  kFileEnd,     // the program file ends
};

struct ParsedBatch {
  ParsedLine lines[kBatchLines];
  int count = 0;  // lines parsed
  BatchEnd end = BatchEnd::kMoreFollow;
  ImportError error{};
};

struct ParseAhead {
  int fd = -1;               // the program file, owned by the caller
  const char* path = nullptr;  // for messages
  std::unique_ptr<ParsedBatch[]> batches;  // a ring of kBatchCount

  // Shared by the two threads, under `lock`.
  std::mutex lock;
  std::condition_variable changed;
  long long parsed = 0;    // batches filled since the start
  long long executed = 0;  // batches given back by the importing thread
  bool cancelled = false;  // the importing thread needs no more lines
  std::thread thread;

  ParseAhead() = default;
  ParseAhead(const ParseAhead&) = delete;
  ParseAhead& operator=(const ParseAhead&) = delete;
  ~ParseAhead();  // cancels the reading and waits for the thread
};

// Starts reading and parsing the open file `fd` on the reading thread.
void StartParseAhead(ParseAhead& ahead, int fd, const char* path);

// The next batch of parsed lines, waiting for it; valid until ReleaseBatch.
const ParsedBatch& NextBatch(ParseAhead& ahead);
// Gives the batch returned by NextBatch back to be filled again.
void ReleaseBatch(ParseAhead& ahead);

}  // namespace usipost::gcode
