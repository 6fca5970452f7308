#pragma once
// What a run needs of its machine: the console, the standard output and
// error output, the command line and a file system. The real program uses
// the POSIX implementation; tests run decks from strings and make writes
// fail with the in-memory one.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zevivad {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into buffer: the count, 0 at the end of the input, -1 on a
  // read error.
  virtual long read(char* buffer, std::size_t n) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // All n bytes, or false. The real sinks only use write(2), so this may be
  // called while a run is ended from a signal handler.
  virtual bool write(const char* data, std::size_t n) = 0;
};

// A file opened for reading and writing without being cleared.
class DataFile : public ByteSource, public ByteSink {
 public:
  virtual bool rewind() = 0;
  // Shortens the file to the current position (a device is left alone).
  virtual bool truncateAtPosition() = 0;
  virtual bool close() = 0;
};

enum class OpenError { NotFound, AccessDenied };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // An existing file, for reading; nullptr and *error when it cannot be
  // opened (a directory counts as access denied).
  virtual std::unique_ptr<ByteSource> openForReading(const std::string& name, OpenError* error) = 0;
  // An existing file opened unchanged, or a new empty one; on the machine,
  // locked against another run in the same directory until it is closed.
  virtual std::unique_ptr<DataFile> openOrCreate(const std::string& name, OpenError* error) = 0;
  // Whether the two names are one existing file (on the machine: the same
  // device and inode, through any link).
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;
};

struct Platform {
  ByteSource& consoleIn;
  ByteSink& standardOut;
  ByteSink& errorOut;
  FileSystem& files;
  std::vector<std::string> arguments;  // the command-line arguments after the program name
};

}  // namespace zevivad
