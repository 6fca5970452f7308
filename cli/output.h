#pragma once
// Where a companion's result goes: the standard output, or a file that
// appears whole. A file is written to a temporary file beside it and renamed
// over it only when everything is written, so a run that ends early leaves
// no partial file and an earlier file of that name as it was.
//
// At a fault (the arithmetic ending the process), abandonAllForTermination
// writes out what is buffered for the standard output and removes the
// temporary files.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/failure.h"

namespace zevivad {

// A file written under a temporary name beside its place and put in place
// whole by commit; removed when dropped uncommitted or at a fault. A path
// that names no regular file (/dev/null, a pipe) is written in place; one
// that names a symbolic link replaces the file the link names.
class PartialFile {
 public:
  // The temporary file is created at once (F6414 or F6416 OPEN(path) when
  // its directory cannot take it); fd() is open on it.
  static Result<std::unique_ptr<PartialFile>> create(const std::string& path);
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  const std::string& path() const { return path_; }
  // The file to write: the temporary one, or the path itself when written
  // in place.
  const std::string& temporaryPath() const { return inPlace() ? path_ : temporary_; }
  bool inPlace() const;
  int fd() const { return fd_; }
  bool closeFd();  // false when the close reports a write failure
  // Renames the temporary file to path; false when that fails (it is then
  // removed).
  bool commit();

 private:
  PartialFile(int fd, std::string path, std::string temporary);
  int fd_;
  std::string path_;
  std::string temporary_;
  bool committed_ = false;
};

// Whether two paths name one file: the same device and inode, through any
// link. False when either cannot be looked up.
bool isSameFile(const std::string& a, const std::string& b);

// Ends as a usage mistake, before any work, when the output path names the
// input file itself: "-o ship.dat is the deck itself".
void refuseOutputOverInput(const char* program, const std::string& option, const std::string& output,
                           const std::string& input);

// Ends as a usage mistake, before any work, when an output cannot be
// written as it must: the deck itself, two options naming one file, a
// directory that does not exist, a file that is read-only. Each pair is
// an option and its path (an empty path: the option not given).
void refuseOutputsThatCannotBeWritten(const char* program,
                                      const std::vector<std::pair<std::string, std::string>>& outputs,
                                      const std::string& input);

class Output;

// The output a companion writes: the file path names, whole, or the
// standard output when path is empty; a file that cannot be begun ends the
// program with its failure report.
std::unique_ptr<Output> outputOrEnd(const std::string& path);

class Output {
 public:
  static std::unique_ptr<Output> toStandardOutput();
  // A descriptor the caller owns and closes (an unnamed scratch file, say);
  // a failure to write is reported as the standard output's.
  static std::unique_ptr<Output> toDescriptor(int fd);
  // The temporary file is created at once; a directory that cannot take it
  // is the failure F6414 or F6416 OPEN(path).
  static Result<std::unique_ptr<Output>> toFile(const std::string& path);
  ~Output();  // an unfinished file is removed
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view text);
  // Whether a write has failed already (a reader that has gone away).
  bool failed() const { return failed_; }
  // Writes out the rest and, for a file, puts it in place; a failure to
  // write is F6503 WRITE(path).
  MaybeFailure finish();
  // Several outputs of one answer, all or none: each written out, and only
  // when every one is whole put in place (a failure leaves none of them).
  static MaybeFailure finishAll(const std::vector<Output*>& outputs);

  // failure, when given, is what ends the process: a JSON text that asks
  // for it (setFailureAtTermination) closes with its failure object.
  static void abandonAllForTermination(const Failure* failure = nullptr);
  // Only the temporary files removed (async-signal-safe).
  static void removeTemporariesForTermination();
  // In a child process: the parent's temporary files are not the child's.
  static void forgetTemporariesInChild();

  // What the standard output is to end with if a fault ends the process
  // now (a JSON text's closing brackets, say); at most 127 characters.
  static void setTextAtTermination(std::string_view text);
  // For a JSON object on the standard output: at a failure, after the text
  // at termination, the member ,"failure":{"code":..,"report":..,WHERE}
  // and the object's closing brace; WHERE the members that say where the
  // run was (at most 127 characters). Empty: none.
  static void setFailureAtTermination(std::string_view where);

 private:
  Output(int fd, std::unique_ptr<PartialFile> file);
  void flushBuffer();
  MaybeFailure writeOut();  // the rest written and the file closed, not yet put in place

  int fd_;
  std::unique_ptr<PartialFile> file_;  // none for the standard output
  bool failed_ = false;
  bool finished_ = false;
  static constexpr std::size_t kBufferSize = 1 << 16;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace zevivad
