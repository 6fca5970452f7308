#include "cli/output.h"

#include "cli/program_end.h"
#include "files/system_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <array>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace zevivad {
namespace {

// What the termination path must see to, without allocating: the
// temporary files to remove and the standard outputs to write out.
std::array<const char*, 32> temporaries{};
std::array<Output*, 8> standardOutputs{};
std::array<char, 128> textAtTermination{};
std::size_t textAtTerminationLength = 0;
std::array<char, 128> failureWhere{};
std::size_t failureWhereLength = 0;

// A JSON string of text into out, without allocating: the characters a
// failure report holds escaped.
std::size_t jsonString(const char* text, std::size_t length, char* out, std::size_t capacity) {
  std::size_t n = 0;
  auto put = [&](char c) {
    if (n < capacity) out[n++] = c;
  };
  static const char hex[] = "0123456789abcdef";
  put('"');
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      put('\\');
      put(static_cast<char>(c));
    } else if (c == '\r') {
      put('\\'), put('r');
    } else if (c == '\n') {
      put('\\'), put('n');
    } else if (c < 0x20) {
      put('\\'), put('u'), put('0'), put('0'), put(hex[c >> 4]), put(hex[c & 15]);
    } else {
      put(static_cast<char>(c));
    }
  }
  put('"');
  return n;
}

template <class T, std::size_t N>
void enlist(std::array<T, N>& list, T item) {
  for (T& slot : list) {
    if (slot == nullptr) {
      slot = item;
      return;
    }
  }
}

template <class T, std::size_t N>
void strike(std::array<T, N>& list, T item) {
  for (T& slot : list)
    if (slot == item) slot = nullptr;
}

}  // namespace

PartialFile::PartialFile(int fd, std::string path, std::string temporary)
    : fd_(fd), path_(std::move(path)), temporary_(std::move(temporary)) {
  if (!inPlace()) enlist(temporaries, temporary_.c_str());
}

namespace {

#ifdef _WIN32
// Windows delivers an interrupt on a thread of its own, and has no mask to
// hold it back with: nothing to do.
class InterruptsHeld {};

// rename does not replace an existing file on Windows.
bool replaceFile(const char* from, const char* to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0; }
#else
bool replaceFile(const char* from, const char* to) { return ::rename(from, to) == 0; }

// SIGINT, SIGTERM and SIGHUP held back while alive, delivered after.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    sigaddset(&interrupts, SIGHUP);
    sigprocmask(SIG_BLOCK, &interrupts, &before_);
  }
  ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t before_;
};
#endif

#ifdef _WIN32
constexpr int kBinary = O_BINARY;
#else
constexpr int kBinary = 0;
#endif

}  // namespace

Result<std::unique_ptr<PartialFile>> PartialFile::create(const std::string& requested) {
  // Written in place: a file that is no regular file (/dev/null, a pipe, a
  // terminal) cannot be replaced by renaming, and must not be.
  std::string path = requested;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | kBinary);
    if (fd < 0) return Failure::file(FailureCode::F6414, Statement::Open, requested);
    return std::unique_ptr<PartialFile>(new PartialFile(fd, path, ""));
  }
#ifndef _WIN32
  // Through a symbolic link the file it names is replaced, not the link.
  if (::lstat(path.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      path = resolved;
      std::free(resolved);
    }
  }
#endif
  std::string pattern = path + ".partial-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // An interrupt waits until the new file is in the list the handler
  // removes: between its making and its listing it would be left behind.
  [[maybe_unused]] const InterruptsHeld held;
  int fd = mkstemp(name.data());
  if (fd < 0) {
    return Failure::file(errno == ENOENT || errno == ENOTDIR ? FailureCode::F6416 : FailureCode::F6414,
                         Statement::Open, path);
  }
#ifdef _WIN32
  _setmode(fd, _O_BINARY);
#else
  // mkstemp makes the file private; give it the mode a new file gets here.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
#endif
  return std::unique_ptr<PartialFile>(new PartialFile(fd, path, name.data()));
}

bool PartialFile::inPlace() const { return temporary_.empty(); }

bool PartialFile::closeFd() {
  bool ok = fd_ < 0 || ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

bool PartialFile::commit() {
  const bool closed = closeFd();
  if (inPlace()) return committed_ = closed;
  strike(temporaries, temporary_.c_str());
  committed_ = closed && replaceFile(temporary_.c_str(), path_.c_str());
  if (!committed_) ::unlink(temporary_.c_str());
  return committed_;
}

PartialFile::~PartialFile() {
  closeFd();
  if (inPlace()) return;
  strike(temporaries, temporary_.c_str());
  if (!committed_) ::unlink(temporary_.c_str());
}

Output::Output(int fd, std::unique_ptr<PartialFile> file)
    : fd_(fd), file_(std::move(file)), buffer_(new char[kBufferSize]) {
  if (!file_) enlist(standardOutputs, this);
}

std::unique_ptr<Output> Output::toStandardOutput() { return std::unique_ptr<Output>(new Output(1, nullptr)); }

std::unique_ptr<Output> Output::toDescriptor(int fd) { return std::unique_ptr<Output>(new Output(fd, nullptr)); }

Result<std::unique_ptr<Output>> Output::toFile(const std::string& path) {
  auto file = PartialFile::create(path);
  if (!file.ok()) return file.failure();
  const int fd = file.value()->fd();
  return std::unique_ptr<Output>(new Output(fd, std::move(file.value())));
}

Output::~Output() { strike(standardOutputs, this); }

void Output::flushBuffer() {
  if (used_ > 0 && !failed_ && !writeAllBytes(fd_, buffer_.get(), used_)) failed_ = true;
  used_ = 0;
}

void Output::write(std::string_view text) {
  while (!text.empty()) {
    std::size_t k = std::min(text.size(), kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, text.data(), k);
    used_ += k;
    text.remove_prefix(k);
    if (used_ == kBufferSize) flushBuffer();
  }
}

MaybeFailure Output::finish() {
  if (MaybeFailure written = writeOut()) return written;
  if (file_ && !file_->commit()) return Failure::file(FailureCode::F6503, Statement::Write, file_->path());
  return std::nullopt;
}

MaybeFailure Output::writeOut() {
  flushBuffer();
  finished_ = true;
  strike(standardOutputs, this);
  if (file_) {
    if (!file_->closeFd()) failed_ = true;
    if (failed_) return Failure::file(FailureCode::F6503, Statement::Write, file_->path());
  } else if (failed_) {
    return Failure::file(FailureCode::F6503, Statement::Write, "stdout");
  }
  return std::nullopt;
}

MaybeFailure Output::finishAll(const std::vector<Output*>& outputs) {
  for (Output* out : outputs)
    if (MaybeFailure written = out->writeOut()) return written;  // each file left is removed with its output
  for (Output* out : outputs)
    if (out->file_ && !out->file_->commit())
      return Failure::file(FailureCode::F6503, Statement::Write, out->file_->path());
  return std::nullopt;
}

std::unique_ptr<Output> outputOrEnd(const std::string& path) {
  if (path.empty()) return Output::toStandardOutput();
  auto file = Output::toFile(path);
  if (!file.ok()) endWithFailure(file.failure());
  return std::move(file.value());
}

void Output::setTextAtTermination(std::string_view text) {
  textAtTerminationLength = std::min(text.size(), textAtTermination.size());
  std::memcpy(textAtTermination.data(), text.data(), textAtTerminationLength);
}

bool isSameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void refuseOutputOverInput(const char* program, const std::string& option, const std::string& output,
                           const std::string& input) {
  if (!output.empty() && isSameFile(output, input))
    endWithUsageError(program, option + " " + output + " is the deck itself, which is never written over");
}

void refuseOutputsThatCannotBeWritten(const char* program,
                                      const std::vector<std::pair<std::string, std::string>>& outputs,
                                      const std::string& input) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, fs::path>> seen;
  for (const auto& [option, path] : outputs) {
    if (path.empty()) continue;
    refuseOutputOverInput(program, option, path, input);
    std::error_code ec;
    const fs::path where = fs::weakly_canonical(fs::absolute(path, ec), ec);
    for (const auto& [other, place] : seen)
      if (place == where || isSameFile(path, place.string()))
        endWithUsageError(program, option + " " + path + " is also " + other + "'s file; each output needs its own");
    const fs::path directory = fs::path(path).has_parent_path() ? fs::path(path).parent_path() : fs::path(".");
    if (!fs::is_directory(directory, ec)) endWithUsageError(program, option + " " + path + ": no directory " + directory.string());
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0))
      endWithUsageError(program, option + " " + path + " may not be written (it is read-only)");
    seen.emplace_back(option, where);
  }
}

void Output::removeTemporariesForTermination() {
  for (const char*& temporary : temporaries) {
    if (temporary != nullptr) ::unlink(temporary);
    temporary = nullptr;
  }
}

void Output::forgetTemporariesInChild() {
  for (const char*& temporary : temporaries) temporary = nullptr;
  for (Output*& output : standardOutputs) output = nullptr;
}

void Output::setFailureAtTermination(std::string_view where) {
  failureWhereLength = std::min(where.size(), failureWhere.size());
  std::memcpy(failureWhere.data(), where.data(), failureWhereLength);
}

void Output::abandonAllForTermination(const Failure* failure) {
  for (Output*& output : standardOutputs) {
    if (output != nullptr && output->used_ > 0) (void)writeAllBytes(output->fd_, output->buffer_.get(), output->used_);
    if (output != nullptr && textAtTerminationLength > 0)
      (void)writeAllBytes(output->fd_, textAtTermination.data(), textAtTerminationLength);
    if (output != nullptr && failure != nullptr && failureWhereLength > 0) {
      static char member[2048];
      static char report[512];
      const std::size_t reportLength = formatFailureReport(*failure, report, sizeof report);
      std::size_t n = 0;
      auto append = [&](const char* text, std::size_t length) {
        const std::size_t k = std::min(length, sizeof member - n);
        std::memcpy(member + n, text, k);
        n += k;
      };
      const char* code = failureCodeText(failure->code);
      append(",\"failure\":{\"code\":\"", 20);
      append(code, std::strlen(code));
      append("\",\"report\":", 11);
      n += jsonString(report, reportLength, member + n, sizeof member - n);
      // As failureJson writes it, without allocating or formatting (a
      // signal may have brought us here): the status is 0 to 255.
      append(",\"exitStatus\":", 14);
      const int status = exitStatusOf(failure->code);
      char digits[3];
      int count = 0;
      for (int rest = status; count == 0 || rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
      while (count > 0) append(&digits[--count], 1);
      append(",", 1);
      append(failureWhere.data(), failureWhereLength);
      append("}}\n", 3);
      (void)writeAllBytes(output->fd_, member, n);
    } else if (output != nullptr && failureWhereLength > 0) {
      (void)writeAllBytes(output->fd_, "}\n", 2);
    }
    output = nullptr;
  }
  for (const char*& temporary : temporaries) {
    if (temporary != nullptr) ::unlink(temporary);
    temporary = nullptr;
  }
}

}  // namespace zevivad
