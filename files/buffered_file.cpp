/*
 * Buffers reading and writing of one file and keeps a table of open files so that they can all be
 * flushed when the program is ending. Text gathers in the output buffer until it is full, or until
 * rewind or close sends it out. Reading goes through refill, which feeds nextWord, peek and
 * skipLine from one shared input window. To read back what was written, call rewind first, since
 * it flushes the output and empties that window.
 */
#include "files/buffered_file.h"

#include <algorithm>
#include <cstring>

#include "files/word_scan.h"

namespace zevivad {
namespace {

constexpr int kMaxOpenFiles = 8;
BufferedFile* openFiles[kMaxOpenFiles] = {};

// A word longer than this is not a number of the scratch file; it is read in
// pieces and then fails to convert.
constexpr std::size_t kMaxWord = 256;

}  // namespace

// The table stores this object's address, so the object must stay where it was built; openOrCreate
// holds it by unique_ptr.
BufferedFile::BufferedFile(std::unique_ptr<DataFile> file, std::string name)
    : file_(std::move(file)),
      name_(std::move(name)),
      output_(new char[kOutputSize]),
      input_(new char[kInputSize]) {
  for (auto& slot : openFiles) {
    if (slot == nullptr) {
      slot = this;
      break;
    }
  }
}

Result<std::unique_ptr<BufferedFile>> BufferedFile::openOrCreate(FileSystem& files, const std::string& name) {
  OpenError error{};
  auto file = files.openOrCreate(name, &error);
  if (!file) return Failure::open(error, name);
  return std::make_unique<BufferedFile>(std::move(file), name);
}

// Only the table slot is given up here. Buffered output is not flushed, so close has to come
// first.
BufferedFile::~BufferedFile() {
  for (auto& slot : openFiles) {
    if (slot == this) slot = nullptr;
  }
}

MaybeFailure BufferedFile::write(std::string_view text) {
  // The file is cut once, just before the first write, so a file that is only read keeps its
  // contents. The flag is set first, so a failed cut is not tried again.
  if (!shortened_) {
    shortened_ = true;
    if (!file_->truncateAtPosition())
      return Failure::file(FailureCode::F6503, Statement::Write, name_);
  }
  while (!text.empty()) {
    if (outputLength_ == kOutputSize) {
      if (MaybeFailure s = flushOutput()) return s;
    }
    std::size_t n = std::min(text.size(), kOutputSize - outputLength_);
    std::memcpy(output_.get() + outputLength_, text.data(), n);
    outputLength_ += n;
    text.remove_prefix(n);
  }
  return std::nullopt;
}

MaybeFailure BufferedFile::flushOutput() {
  std::size_t n = outputLength_;
  // Cleared before the write, so a block that failed is not sent a second time by a later close.
  outputLength_ = 0;
  if (n > 0 && !file_->write(output_.get(), n))
    return Failure::file(FailureCode::F6503, Statement::Write, name_);
  return std::nullopt;
}

MaybeFailure BufferedFile::rewind() {
  // Pending output must go out before the position moves, or it would land at the start of the
  // file.
  if (MaybeFailure s = flushOutput()) return s;
  inputBegin_ = inputEnd_ = 0;
  atEnd_ = false;
  if (!file_->rewind()) return Failure::file(FailureCode::F6502, Statement::Read, name_);
  return std::nullopt;
}

// Moves the unread bytes to the front and makes at most one read. Views returned earlier by
// nextWord or peek may then show other bytes, so use them before reading on.
MaybeFailure BufferedFile::refill() {
  if (inputBegin_ > 0) {
    std::memmove(input_.get(), input_.get() + inputBegin_, inputEnd_ - inputBegin_);
    inputEnd_ -= inputBegin_;
    inputBegin_ = 0;
  }
  while (!atEnd_ && inputEnd_ < kInputSize) {
    long got = file_->read(input_.get() + inputEnd_, kInputSize - inputEnd_);
    if (got < 0) return Failure::file(FailureCode::F6502, Statement::Read, name_);
    if (got == 0) {
      atEnd_ = true;
      break;
    }
    inputEnd_ += static_cast<std::size_t>(got);
    break;
  }
  return std::nullopt;
}

Result<std::string_view> BufferedFile::nextWord() {
  const char* buffer = input_.get();
  for (;;) {
    inputBegin_ = static_cast<std::size_t>(skipWordSeparators(buffer + inputBegin_, buffer + inputEnd_) - buffer);
    if (inputBegin_ < inputEnd_) break;
    // An empty view means that no word is left.
    if (atEnd_) return std::string_view();
    if (MaybeFailure s = refill()) return *s;
  }
  for (;;) {
    const std::size_t begin = inputBegin_;
    const std::size_t stop = static_cast<std::size_t>(findWordEnd(buffer + begin, buffer + inputEnd_) - buffer);
    // A word touching the end of the window may go on in the file. If "12.3" ends the window and
    // "45" follows, refill brings in the rest and the rescan returns "12.345".
    if (stop < inputEnd_ || atEnd_ || stop - begin >= kMaxWord) {
      inputBegin_ = stop;
      return std::string_view(buffer + begin, stop - begin);
    }
    if (MaybeFailure s = refill()) return *s;
  }
}

// Consumes nothing. The view may hold more than n bytes, or fewer at the end of the file; n must
// not exceed kInputSize, or the loop could not finish.
Result<std::string_view> BufferedFile::peek(std::size_t n) {
  while (inputEnd_ - inputBegin_ < n && !atEnd_) {
    if (MaybeFailure s = refill()) return *s;
  }
  return std::string_view(input_.get() + inputBegin_, inputEnd_ - inputBegin_);
}

MaybeFailure BufferedFile::skipLine() {
  for (;;) {
    const char* begin = input_.get() + inputBegin_;
    const void* lf = std::memchr(begin, '\n', inputEnd_ - inputBegin_);
    if (lf != nullptr) {
      inputBegin_ = static_cast<std::size_t>(static_cast<const char*>(lf) - input_.get()) + 1;
      return std::nullopt;
    }
    inputBegin_ = inputEnd_;
    if (atEnd_) return std::nullopt;
    if (MaybeFailure s = refill()) return s;
  }
}

MaybeFailure BufferedFile::close() {
  if (closed_) return std::nullopt;
  closed_ = true;
  MaybeFailure s = flushOutput();
  // The file is closed even when the flush failed, and the flush failure is the one reported.
  bool closedWell = file_->close();
  if (s) return s;
  if (!closedWell) return Failure::file(FailureCode::F6503, Statement::Write, name_);
  return std::nullopt;
}

// Ignores failures, as there is no caller to take them. With closed_ set, a later close does
// nothing.
void BufferedFile::emergencyFlush() {
  if (closed_) return;
  closed_ = true;
  if (outputLength_ > 0) file_->write(output_.get(), outputLength_);
  outputLength_ = 0;
  file_->close();
}

void BufferedFile::flushAllForTermination() {
  for (auto* file : openFiles) {
    if (file != nullptr) file->emergencyFlush();
  }
}

// Empties the table without touching the files, so a later flushAllForTermination finds nothing to
// do.
void BufferedFile::forgetAllAfterTermination() {
  for (auto*& file : openFiles) file = nullptr;
}

}  // namespace zevivad
