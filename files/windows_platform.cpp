// The real machine on Windows: the C runtime's descriptors in binary mode
// (a CR LF is two bytes, as on every other machine), a file locked with
// LockFileEx from its opening to its closing, and the same file known by
// its volume and file index.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "files/system_platform.h"

namespace zevivad {

namespace {

// The standard descriptors in binary mode before the first byte moves.
struct BinaryConsole {
  BinaryConsole() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
  }
};
const BinaryConsole binaryConsole;

// One call moves at most this much (the runtime's count is an unsigned int).
constexpr std::size_t kMostAtOnce = 1u << 30;

long readSome(int fd, char* buffer, std::size_t n) {
  const int got = ::_read(fd, buffer, static_cast<unsigned>(n < kMostAtOnce ? n : kMostAtOnce));
  return static_cast<long>(got);
}

OpenError classify(int err) { return err == ENOENT || err == ENAMETOOLONG ? OpenError::NotFound : OpenError::AccessDenied; }

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

class WindowsDataFile : public DataFile {
 public:
  WindowsDataFile(int fd, bool regular) : fd_(fd), regular_(regular) {}
  ~WindowsDataFile() override { close(); }
  long read(char* buffer, std::size_t n) override { return readSome(fd_, buffer, n); }
  bool write(const char* data, std::size_t n) override { return fd_ >= 0 && writeAllBytes(fd_, data, n); }
  bool rewind() override { return fd_ >= 0 && ::_lseeki64(fd_, 0, SEEK_SET) == 0; }
  bool truncateAtPosition() override {
    if (!regular_) return true;
    const __int64 position = ::_lseeki64(fd_, 0, SEEK_CUR);
    return position >= 0 && ::_chsize_s(fd_, position) == 0;
  }
  bool close() override {
    if (fd_ < 0) return true;
    const int result = ::_close(fd_);  // the lock goes with the handle
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
  bool regular_;
};

}  // namespace

bool writeAllBytes(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const int written = ::_write(fd, data, static_cast<unsigned>(n < kMostAtOnce ? n : kMostAtOnce));
    if (written <= 0) return false;
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

bool readAllBytes(int fd, char* data, std::size_t n) {
  while (n > 0) {
    const long got = readSome(fd, data, n);
    if (got <= 0) return false;
    data += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

int unnamedScratchFile() {
  char directory[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  if (GetTempPathA(sizeof directory, directory) == 0 || GetTempFileNameA(directory, "zev", 0, name) == 0) return -1;
  // Removed when its last descriptor closes.
  return ::_open(name, _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT);
}

int processorsAvailable() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

FdSource::~FdSource() {
  if (owned_ && fd_ >= 0) ::_close(fd_);
}

long FdSource::read(char* buffer, std::size_t n) { return readSome(fd_, buffer, n); }

bool FdSink::write(const char* data, std::size_t n) { return writeAllBytes(fd_, data, n); }

std::unique_ptr<ByteSource> SystemFileSystem::openForReading(const std::string& name, OpenError* error) {
  const int fd = ::_open(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    *error = classify(errno);
    return nullptr;
  }
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFDIR) != 0) {
    ::_close(fd);
    *error = OpenError::AccessDenied;
    return nullptr;
  }
  return std::make_unique<FdSource>(fd, true);
}

std::unique_ptr<DataFile> SystemFileSystem::openOrCreate(const std::string& name, OpenError* error) {
  const int fd = ::_open(name.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    *error = classify(errno);
    return nullptr;
  }
  struct _stat64 info {};
  const bool regular = ::_fstat64(fd, &info) == 0 && (info.st_mode & _S_IFREG) != 0;
  // One run at a time in a directory, as on POSIX: the whole file locked,
  // a second run waiting here for the first to end.
  if (regular) {
    OVERLAPPED whole{};
    (void)LockFileEx(handleOf(fd), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
  }
  return std::make_unique<WindowsDataFile>(fd, regular);
}

bool SystemFileSystem::sameFile(const std::string& a, const std::string& b) {
  auto identify = [](const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE h = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return identify(a, first) && identify(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace zevivad
