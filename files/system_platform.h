#pragma once
// The real machine: file descriptors 0, 1, 2 and the system's file system
// (POSIX's in posix_platform.cpp, Windows' in windows_platform.cpp, each
// built where it belongs). Every file is read and written as bytes: no line
// ends are translated.

#include "files/platform.h"

namespace zevivad {

// All n bytes to the descriptor, again after an interruption; false on an
// error. Only write(2), so a signal handler may call it.
bool writeAllBytes(int fd, const char* data, std::size_t n);

// All n bytes from the descriptor, again after an interruption; false at
// the end of the input before n bytes or on an error.
bool readAllBytes(int fd, char* data, std::size_t n);

// A descriptor of a new file without a name, removed when it is closed or
// when the process ends; -1 when none can be made.
int unnamedScratchFile();

// The processors this process may run on (its affinity), at least 1.
int processorsAvailable();

class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd, bool owned = false) : fd_(fd), owned_(owned) {}
  ~FdSource() override;
  long read(char* buffer, std::size_t n) override;

 private:
  int fd_;
  bool owned_;
};

class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(const char* data, std::size_t n) override;

 private:
  int fd_;
};

class SystemFileSystem : public FileSystem {
 public:
  std::unique_ptr<ByteSource> openForReading(const std::string& name, OpenError* error) override;
  std::unique_ptr<DataFile> openOrCreate(const std::string& name, OpenError* error) override;
  bool sameFile(const std::string& a, const std::string& b) override;
};

}  // namespace zevivad
