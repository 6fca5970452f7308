#include "companion/output.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

namespace zevivad {
namespace {

// The outputs alive, for the termination path (no allocation there).
std::array<Output*, 16> alive{};
std::array<const char*, 16> temporaries{};
std::array<int, 16> standardFds{};

void enlist(Output* output, const char* temporary, int fd) {
  for (std::size_t i = 0; i < alive.size(); ++i) {
    if (alive[i] == nullptr) {
      alive[i] = output;
      temporaries[i] = temporary;
      standardFds[i] = temporary == nullptr ? fd : -1;
      return;
    }
  }
}

void strike(Output* output) {
  for (std::size_t i = 0; i < alive.size(); ++i)
    if (alive[i] == output) alive[i] = nullptr;
}

bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, data, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

}  // namespace

Output::Output(int fd, std::string path, std::string temporary)
    : fd_(fd), path_(std::move(path)), temporary_(std::move(temporary)), buffer_(new char[kBufferSize]) {
  enlist(this, temporary_.empty() ? nullptr : temporary_.c_str(), fd_);
}

std::unique_ptr<Output> Output::toStandardOutput() { return std::unique_ptr<Output>(new Output(1, "", "")); }

Result<std::unique_ptr<Output>> Output::toFile(const std::string& path) {
  std::string pattern = path + ".partial-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    return Failure::file(errno == ENOENT || errno == ENOTDIR ? FailureCode::F6416 : FailureCode::F6414,
                         Statement::Open, path);
  }
  // mkstemp makes the file private; give it the mode a new file gets here.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  return std::unique_ptr<Output>(new Output(fd, path, name.data()));
}

Output::~Output() {
  strike(this);
  if (!finished_ && !temporary_.empty()) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void Output::flushBuffer() {
  if (used_ > 0 && !failed_ && !writeAll(fd_, buffer_.get(), used_)) failed_ = true;
  used_ = 0;
}

void Output::write(std::string_view text) {
  while (!text.empty()) {
    // Never zero, since a full buffer is flushed at once; the loop therefore always advances.
    std::size_t k = std::min(text.size(), kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, text.data(), k);
    used_ += k;
    text.remove_prefix(k);
    if (used_ == kBufferSize) flushBuffer();
  }
}

Status Output::finish() {
  flushBuffer();
  finished_ = true;
  strike(this);
  const std::string shown = path_.empty() ? "stdout" : path_;
  if (!temporary_.empty()) {
    if (::close(fd_) != 0) failed_ = true;
    if (failed_ || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
      ::unlink(temporary_.c_str());
      return Failure::file(FailureCode::F6503, Statement::Write, shown);
    }
  } else if (failed_) {
    return Failure::file(FailureCode::F6503, Statement::Write, shown);
  }
  return std::nullopt;
}

void Output::abandonAllForTermination() {
  for (std::size_t i = 0; i < alive.size(); ++i) {
    Output* output = alive[i];
    if (output == nullptr) continue;
    if (temporaries[i] != nullptr) {
      ::unlink(temporaries[i]);
    } else if (output->used_ > 0) {
      (void)writeAll(standardFds[i], output->buffer_.get(), output->used_);
    }
    alive[i] = nullptr;
  }
}

}  // namespace zevivad
