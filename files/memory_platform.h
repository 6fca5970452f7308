#pragma once
// An in-memory machine for tests: decks from strings, files that can be made
// unreadable, directories, or full after a number of bytes.

#include <map>
#include <string>

#include "files/platform.h"

namespace zevivad {

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string data) : data_(std::move(data)) {}
  long read(char* buffer, std::size_t n) override;

 private:
  std::string data_;
  std::size_t position_ = 0;
};

class StringSink : public ByteSink {
 public:
  bool write(const char* data, std::size_t n) override {
    text.append(data, n);
    return true;
  }
  std::string text;
};

struct MemoryFile {
  std::string content;
  bool isDirectory = false;
  bool accessDenied = false;
  // Bytes that can still be written before a write fails, as on a full
  // disk; negative for no limit.
  long spaceLeft = -1;
  bool failReads = false;
};

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem() = default;
  // A file system of one file: MemoryFileSystem files("deck.dat", text).
  MemoryFileSystem(const std::string& name, std::string content) { files[name].content = std::move(content); }

  std::unique_ptr<ByteSource> openForReading(const std::string& name, OpenError* error) override;
  std::unique_ptr<DataFile> openOrCreate(const std::string& name, OpenError* error) override;
  bool sameFile(const std::string& a, const std::string& b) override { return a == b && files.count(a) > 0; }

  std::map<std::string, MemoryFile> files;
};

}  // namespace zevivad
