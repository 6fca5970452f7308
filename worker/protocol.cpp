#include "worker/protocol.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "files/system_platform.h"

namespace zevivad {
namespace {

// No text of ours is longer: a length above it is not a message of ours.
constexpr std::uint64_t kLongestText = std::uint64_t{1} << 32;
constexpr std::uint64_t kMostParts = 64;

void putNumber(std::string& out, std::uint64_t n) { out.append(reinterpret_cast<const char*>(&n), sizeof n); }

void putText(std::string& out, const std::string& text) {
  putNumber(out, text.size());
  out += text;
}

// The bytes of one message read ahead: a request and its answer are each
// written whole and nothing follows until the other side replies, so a
// read takes at most what is left of this message, and the many small
// pieces of a message cost a few reads instead of one each.
class ReadAhead {
 public:
  // Takes n bytes: those read ahead, then from read(into, most), which
  // returns what it read or 0 and less for the end.
  template <class Read>
  bool take(char* data, std::size_t n, Read&& read) {
    while (n > 0) {
      if (at_ == filled_) {
        if (n >= sizeof buffer_) {  // a long text straight into its place
          const long got = read(data, n);
          if (got <= 0) return false;
          data += got;
          n -= static_cast<std::size_t>(got);
          continue;
        }
        const long got = read(buffer_, sizeof buffer_);
        if (got <= 0) return false;
        at_ = 0;
        filled_ = static_cast<std::size_t>(got);
      }
      const std::size_t k = std::min(n, filled_ - at_);
      std::memcpy(data, buffer_ + at_, k);
      at_ += k;
      data += k;
      n -= k;
    }
    return true;
  }

  // A text: its length, then its bytes.
  template <class Read>
  bool text(std::string* out, Read&& read) {
    std::uint64_t n = 0;
    if (!take(reinterpret_cast<char*>(&n), sizeof n, read) || n > kLongestText) return false;
    out->assign(n, '\0');
    return take(out->data(), n, read);
  }

  // A text of at most most bytes, its room made as its bytes come (a
  // length that no data follows takes no memory); false and the mistake
  // for one longer, false alone at the end of the stream.
  template <class Read>
  bool boundedText(std::string* out, std::uint64_t most, const char* what, std::string* mistake, Read&& read) {
    std::uint64_t n = 0;
    if (!take(reinterpret_cast<char*>(&n), sizeof n, read)) return false;
    if (n > most) {
      *mistake = std::string("the request's ") + what + " of " + std::to_string(n) + " bytes is over its " +
                 std::to_string(most);
      return false;
    }
    out->clear();
    constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
    while (out->size() < n) {
      const std::size_t at = out->size();
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, n - at));
      out->resize(at + piece);
      if (!take(out->data() + at, piece, read)) return false;
    }
    return true;
  }

 private:
  char buffer_[1 << 16];
  std::size_t at_ = 0, filled_ = 0;
};

// Until fd has something to read, or a fifth of a millisecond has gone.
void waitOnProcessorFor(int fd) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
  do {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 0) return;
  } while (std::chrono::steady_clock::now() < until);
}

// Reads from fd as they come, a read interrupted by a signal made again.
long readSome(int fd, char* data, std::size_t n, bool onProcessor) {
  if (onProcessor) waitOnProcessorFor(fd);
  for (;;) {
    const ssize_t got = ::read(fd, data, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

// Reads n bytes before the deadline (none when the clock is not given),
// asking the hook between waits of at most 100 ms.
class TimedReader {
 public:
  TimedReader(int fd, int milliseconds, const WaitHook& hook, bool onProcessor)
      : fd_(fd),
        onProcessor_(onProcessor),
        limited_(milliseconds >= 0),
        hook_(hook),
        deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)) {}
  bool read(char* data, std::size_t n) {
    return ahead_.take(data, n, [this](char* into, std::size_t most) { return readSome(into, most); });
  }
  bool number(std::uint64_t* n) { return read(reinterpret_cast<char*>(n), sizeof *n); }
  bool text(std::string* out) {
    return ahead_.text(out, [this](char* into, std::size_t most) { return readSome(into, most); });
  }
  Unanswered why = Unanswered::Gone;

 private:
  // Some bytes, once they come before the deadline; 0 for none.
  long readSome(char* data, std::size_t n) {
    if (onProcessor_) waitOnProcessorFor(fd_);
    for (;;) {
      int wait = 100;
      if (limited_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          why = Unanswered::TimedOut;
          return 0;
        }
        wait = static_cast<int>(std::min<long long>(wait, left.count()));
      }
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, hook_ || limited_ ? wait : -1);
      if (hook_ && !hook_()) {
        why = Unanswered::GivenUp;
        return 0;
      }
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return 0;
      if (ready == 0) continue;
      const ssize_t got = ::read(fd_, data, n);
      if (got < 0 && errno == EINTR) continue;
      return got > 0 ? static_cast<long>(got) : 0;
    }
  }

  ReadAhead ahead_;
  int fd_;
  bool onProcessor_;
  bool limited_;
  const WaitHook& hook_;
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

struct RequestReader::Ahead {
  ReadAhead bytes;
};

RequestReader::RequestReader(int fd, bool onProcessor)
    : fd_(fd), onProcessor_(onProcessor), ahead_(std::make_unique<Ahead>()) {}

RequestReader::~RequestReader() = default;

std::optional<WorkRequest> RequestReader::next(std::string* mistake) {
  mistake->clear();
  auto from = [this](char* into, std::size_t most) { return readSome(fd_, into, most, onProcessor_); };
  ReadAhead& ahead = ahead_->bytes;
  std::uint32_t kind = 0;
  if (!ahead.take(reinterpret_cast<char*>(&kind), sizeof kind, from)) return std::nullopt;
  WorkRequest request;
  request.kind = static_cast<WorkKind>(kind);
  if (!ahead.boundedText(&request.name, kMostRequestName, "name", mistake, from) ||
      !ahead.boundedText(&request.deck, kMostRequestDeck, "deck", mistake, from) ||
      !ahead.boundedText(&request.options, kMostRequestOptions, "options", mistake, from))
    return std::nullopt;
  return request;
}

bool writeAnswer(int fd, const WorkAnswer& answer) {
  std::string bytes;
  const std::int32_t head[4] = {answer.status, answer.ending ? 1 : 0, answer.end, answer.exitStatus};
  bytes.append(reinterpret_cast<const char*>(head), sizeof head);
  putText(bytes, answer.code);
  putText(bytes, answer.contentType);
  putText(bytes, answer.body);
  putNumber(bytes, answer.parts.size());
  for (const std::string& part : answer.parts) putText(bytes, part);
  return writeAllBytes(fd, bytes.data(), bytes.size());
}

std::optional<WorkAnswer> readAnswer(int fd, int milliseconds, const WaitHook& hook, Unanswered* why,
                                     bool onProcessor) {
  TimedReader reader(fd, milliseconds, hook, onProcessor);
  std::int32_t head[4] = {0, 0, -1, -1};
  WorkAnswer answer;
  std::uint64_t parts = 0;
  bool whole = reader.read(reinterpret_cast<char*>(head), sizeof head) && reader.text(&answer.code) &&
               reader.text(&answer.contentType) && reader.text(&answer.body) && reader.number(&parts) &&
               parts <= kMostParts;
  for (std::uint64_t k = 0; whole && k < parts; ++k) whole = reader.text(&answer.parts.emplace_back());
  *why = reader.why;
  if (!whole) return std::nullopt;
  answer.status = head[0];
  answer.ending = head[1] != 0;
  answer.end = head[2];
  answer.exitStatus = head[3];
  return answer;
}

}  // namespace zevivad
