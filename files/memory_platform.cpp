/*
 * Implements byte sources and data files over strings in memory, with failures switched on by the
 * fields of MemoryFile. MemoryFileSystem owns the contents in its map; each opened object keeps a
 * reference to its entry and a position of its own, so it sees what others write to the same name
 * and must not outlive the entry. Directory and access flags are checked on opening, failReads and
 * spaceLeft at each call.
 */
#include "files/memory_platform.h"

#include <algorithm>
#include <cstring>

namespace zevivad {
namespace {

class MemoryReader : public ByteSource {
 public:
  explicit MemoryReader(const MemoryFile& file) : file_(file) {}
  long read(char* buffer, std::size_t n) override {
    if (file_.failReads) return -1;
    std::size_t count = std::min(n, file_.content.size() - std::min(position_, file_.content.size()));
    std::memcpy(buffer, file_.content.data() + position_, count);
    position_ += count;
    return static_cast<long>(count);
  }

 private:
  const MemoryFile& file_;
  std::size_t position_ = 0;
};

class MemoryDataFile : public DataFile {
 public:
  explicit MemoryDataFile(MemoryFile& file) : file_(file) {}
  long read(char* buffer, std::size_t n) override {
    if (file_.failReads) return -1;
    // The position can lie past the end if another object truncated the file; the test keeps the
    // unsigned subtraction from wrapping.
    std::size_t available = position_ < file_.content.size() ? file_.content.size() - position_ : 0;
    std::size_t count = std::min(n, available);
    std::memcpy(buffer, file_.content.data() + position_, count);
    position_ += count;
    return static_cast<long>(count);
  }
  bool write(const char* data, std::size_t n) override {
    // The limit counts bytes written, even where the file does not grow. With spaceLeft 5, a write
    // of 8 stores 5, leaves 0 and fails; a write of exactly 5 succeeds.
    if (file_.spaceLeft >= 0) {
      std::size_t room = static_cast<std::size_t>(file_.spaceLeft);
      if (n > room) {
        put(data, room);
        file_.spaceLeft = 0;
        return false;
      }
      file_.spaceLeft -= static_cast<long>(n);
    }
    put(data, n);
    return true;
  }
  bool rewind() override {
    position_ = 0;
    return true;
  }
  bool truncateAtPosition() override {
    if (position_ < file_.content.size()) file_.content.resize(position_);
    return true;
  }
  bool close() override { return true; }

 private:
  // Overwrites in place and keeps the old tail: "XY" written at the start of "abcdef" gives
  // "XYcdef" until truncateAtPosition cuts it to "XY".
  void put(const char* data, std::size_t n) {
    if (file_.content.size() < position_ + n) file_.content.resize(position_ + n);
    std::memcpy(file_.content.data() + position_, data, n);
    position_ += n;
  }
  MemoryFile& file_;
  std::size_t position_ = 0;
};

}  // namespace

long StringSource::read(char* buffer, std::size_t n) {
  // position_ advances only by count, so it never passes the size, and at the end of the data the
  // result is 0.
  std::size_t count = std::min(n, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, count);
  position_ += count;
  return static_cast<long>(count);
}

std::unique_ptr<ByteSource> MemoryFileSystem::openForReading(const std::string& name,
                                                             OpenError* error) {
  auto it = files.find(name);
  if (it == files.end()) {
    *error = OpenError::NotFound;
    return nullptr;
  }
  if (it->second.isDirectory || it->second.accessDenied) {
    *error = OpenError::AccessDenied;
    return nullptr;
  }
  return std::make_unique<MemoryReader>(it->second);
}

std::unique_ptr<DataFile> MemoryFileSystem::openOrCreate(const std::string& name, OpenError* error) {
  auto it = files.find(name);
  // A new entry starts empty and without a write limit; an existing one keeps its content.
  if (it == files.end()) it = files.emplace(name, MemoryFile{}).first;
  if (it->second.isDirectory || it->second.accessDenied) {
    *error = OpenError::AccessDenied;
    return nullptr;
  }
  return std::make_unique<MemoryDataFile>(it->second);
}

}  // namespace zevivad
