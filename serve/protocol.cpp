/*
 * Turns requests and answers into flat byte strings on a descriptor and back again. Each message
 * is a fixed head followed by texts in a fixed order, with no field tags, so a writer and its
 * reader must change together. Requests are read without a time limit, while answers go through a
 * reader that holds one deadline for the whole message. A message cut short gives nothing rather
 * than a partial result.
 */
#include "serve/protocol.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "files/posix_platform.h"

namespace zevivad {
namespace {

// The number goes out in the machine's own byte order, so both ends must share it.
void putNumber(std::string& out, std::uint64_t n) { out.append(reinterpret_cast<const char*>(&n), sizeof n); }

// "abc" takes 11 bytes: 8 of length, then 3 of text. An empty text is its length alone.
void putText(std::string& out, const std::string& text) {
  putNumber(out, text.size());
  out += text;
}

bool readText(int fd, std::string* text) {
  std::uint64_t n = 0;
  if (!readAllBytes(fd, reinterpret_cast<char*>(&n), sizeof n)) return false;
  if (n > (std::uint64_t{1} << 32)) return false;  // not a message of ours
  text->assign(n, '\0');
  return readAllBytes(fd, text->data(), n);
}

// Reads n bytes before the deadline (none when the clock is not given).
class TimedReader {
 public:
  // A negative time leaves limited_ false, and the deadline is then never looked at.
  TimedReader(int fd, int milliseconds)
      : fd_(fd), limited_(milliseconds >= 0),
        deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)) {}
  bool read(char* data, std::size_t n) {
    while (n > 0) {
      if (limited_) {
        // Worked out afresh on each pass, so an answer arriving in small pieces cannot stretch the
        // total time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          timedOut = true;
          return false;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        // Back to the top, where the clock decides whether the time is really up and sets
        // timedOut.
        if (ready == 0) continue;
      }
      const ssize_t got = ::read(fd_, data, n);
      if (got < 0 && errno == EINTR) continue;
      // Zero means the other end closed. timedOut stays false, which tells a lost worker from a
      // slow one.
      if (got <= 0) return false;
      data += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  bool text(std::string* out) {
    std::uint64_t n = 0;
    if (!read(reinterpret_cast<char*>(&n), sizeof n) || n > (std::uint64_t{1} << 32)) return false;
    out->assign(n, '\0');
    return read(out->data(), n);
  }
  bool timedOut = false;

 private:
  int fd_;
  bool limited_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

bool writeRequest(int fd, const WorkRequest& request) {
  std::string bytes;
  const std::uint32_t kind = static_cast<std::uint32_t>(request.kind);
  bytes.append(reinterpret_cast<const char*>(&kind), sizeof kind);
  putText(bytes, request.name);
  putText(bytes, request.deck);
  putText(bytes, request.options);
  return writeAllBytes(fd, bytes.data(), bytes.size());
}

std::optional<WorkRequest> readRequest(int fd) {
  std::uint32_t kind = 0;
  if (!readAllBytes(fd, reinterpret_cast<char*>(&kind), sizeof kind)) return std::nullopt;
  WorkRequest request;
  request.kind = static_cast<WorkKind>(kind);
  if (!readText(fd, &request.name) || !readText(fd, &request.deck) || !readText(fd, &request.options))
    return std::nullopt;
  return request;
}

bool writeAnswer(int fd, const WorkAnswer& answer) {
  std::string bytes;
  const std::int32_t head[2] = {answer.status, answer.ending ? 1 : 0};
  bytes.append(reinterpret_cast<const char*>(head), sizeof head);
  putText(bytes, answer.contentType);
  putText(bytes, answer.body);
  return writeAllBytes(fd, bytes.data(), bytes.size());
}

std::optional<WorkAnswer> readAnswer(int fd, int milliseconds, bool* timedOut) {
  TimedReader reader(fd, milliseconds);
  std::int32_t head[2] = {0, 0};
  WorkAnswer answer;
  // The order is writeAnswer's; the first failure stops the rest.
  const bool whole = reader.read(reinterpret_cast<char*>(head), sizeof head) && reader.text(&answer.contentType) &&
                     reader.text(&answer.body);
  *timedOut = reader.timedOut;
  if (!whole) return std::nullopt;
  answer.status = head[0];
  answer.ending = head[1] != 0;
  return answer;
}

}  // namespace zevivad
