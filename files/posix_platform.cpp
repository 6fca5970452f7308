#include "files/system_platform.h"

#include <errno.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zevivad {

bool writeAllBytes(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t written = ::write(fd, data, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the bytes: if 60 of 100 go out, the next turn sends the other
    // 40.
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

int unnamedScratchFile() {
  FILE* file = std::tmpfile();
  if (file == nullptr) return -1;
  // The duplicate keeps the nameless file alive, since fclose closes the stream's own descriptor.
  // If dup fails, its -1 is returned.
  const int fd = ::dup(fileno(file));
  std::fclose(file);
  return fd;
}

int processorsAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

bool readAllBytes(int fd, char* data, std::size_t n) {
  while (n > 0) {
    ssize_t got = ::read(fd, data, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

namespace {

long readSome(int fd, char* buffer, std::size_t n) {
  for (;;) {
    // One successful read is enough, so fewer than n bytes may come back before the end of the
    // input.
    ssize_t got = ::read(fd, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

OpenError classify(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return OpenError::NotFound;
    default:
      return OpenError::AccessDenied;
  }
}

class PosixDataFile : public DataFile {
 public:
  PosixDataFile(int fd, bool regular) : fd_(fd), regular_(regular) {}
  ~PosixDataFile() override { close(); }
  long read(char* buffer, std::size_t n) override { return readSome(fd_, buffer, n); }
  bool write(const char* data, std::size_t n) override { return fd_ >= 0 && writeAllBytes(fd_, data, n); }
  bool rewind() override { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0; }
  bool truncateAtPosition() override {
    if (!regular_) return true;
    off_t position = ::lseek(fd_, 0, SEEK_CUR);
    // After a rewind and 120 bytes written over a file of 500, the position is 120 and the old
    // tail is cut off.
    return position >= 0 && ::ftruncate(fd_, position) == 0;
  }
  bool close() override {
    if (fd_ < 0) return true;
    int result = ::close(fd_);
    // Marks the file closed, so the destructor's call after an explicit close does nothing and
    // can't close a reused descriptor number.
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
  bool regular_;
};

}  // namespace

FdSource::~FdSource() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

long FdSource::read(char* buffer, std::size_t n) { return readSome(fd_, buffer, n); }

bool FdSink::write(const char* data, std::size_t n) { return writeAllBytes(fd_, data, n); }

std::unique_ptr<ByteSource> SystemFileSystem::openForReading(const std::string& name,
                                                            OpenError* error) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = classify(errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    *error = OpenError::AccessDenied;
    return nullptr;
  }
  return std::make_unique<FdSource>(fd, true);
}

std::unique_ptr<DataFile> SystemFileSystem::openOrCreate(const std::string& name, OpenError* error) {
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = classify(errno);
    return nullptr;
  }
  struct stat info {};
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // One run at a time in a directory: the file is locked from its opening
  // to its closing, and a second run waits here for the first to end. A
  // file system without locks is used as it is.
  if (regular) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  return std::make_unique<PosixDataFile>(fd, regular);
}

bool SystemFileSystem::sameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace zevivad
