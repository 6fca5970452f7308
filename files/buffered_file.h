#pragma once
// A data file with its own output and input buffers, for the scratch file
// and the report. The file is opened without being cleared; the first write
// of the run shortens it at the current position (its start), so a run that
// ends before writing leaves an earlier run's file as it was.
//
// Every open BufferedFile is known to the run's termination path, which
// writes out what is buffered when a run-time failure ends the run.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "files/failure.h"
#include "files/platform.h"

namespace zevivad {

class BufferedFile {
 public:
  BufferedFile(std::unique_ptr<DataFile> file, std::string name);
  // The file of that name opened unchanged, or created empty; the open
  // failure otherwise.
  static Result<std::unique_ptr<BufferedFile>> openOrCreate(FileSystem& files, const std::string& name);
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  const std::string& name() const { return name_; }

  MaybeFailure write(std::string_view text);
  // Writes out pending output.
  MaybeFailure flush() { return flushOutput(); }
  // Completes pending output and positions the file at its start.
  MaybeFailure rewind();
  // The next blank-separated word of the input (blanks, CR and LF separate
  // words); empty at the end of the file. A read error is a failure.
  Result<std::string_view> nextWord();
  // Skips the rest of the current line, its line feed included.
  MaybeFailure skipLine();
  // The buffered input from the current position, at least n bytes of it
  // unless the file ends first (n at most a quarter of the buffer); consume
  // moves the position on.
  Result<std::string_view> peek(std::size_t n);
  void consume(std::size_t n) { inputBegin_ += n; }
  MaybeFailure close();

  // Writes out what is buffered and closes every open BufferedFile; only
  // async-signal-safe calls, for the end of a run on a run-time failure.
  static void flushAllForTermination();
  // Empties the list of open files without touching them: for a process that
  // carries on after the termination path instead of exiting (the fuzzing
  // harness runs one deck after another in one process).
  static void forgetAllAfterTermination();

 private:
  MaybeFailure flushOutput();
  MaybeFailure refill();  // keeps the unread input, appends more; sets atEnd_
  void emergencyFlush();

  std::unique_ptr<DataFile> file_;
  std::string name_;
  bool shortened_ = false;
  bool closed_ = false;

  static constexpr std::size_t kOutputSize = 1 << 16;
  std::unique_ptr<char[]> output_;
  std::size_t outputLength_ = 0;

  static constexpr std::size_t kInputSize = 1 << 16;
  std::unique_ptr<char[]> input_;
  std::size_t inputBegin_ = 0;
  std::size_t inputEnd_ = 0;
  bool atEnd_ = false;
};

}  // namespace zevivad
