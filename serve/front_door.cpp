#include "serve/front_door.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "files/system_platform.h"

namespace zevivad {
namespace {

// The steady clock keeps deadlines right when the system's wall clock is set forward or back.
long long nowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A connection whose request is being read.
struct Pending {
  int fd = -1;
  // It must stay as it was when the connection was counted, since forget() looks the count up by
  // this text.
  std::string address;  // the client's, for the limit per address
  std::string bytes;
  // On the clock of nowMilliseconds(), fixed at acceptance; bytes that arrive later do not extend
  // it.
  long long deadline = 0;
};

// The first value of a header in a head (names in any case), and how many
// times the header is there.
int headerCount(const std::string& head, const char* name, std::string* value) {
  // The search starts at the first line end, so the request line is never taken for a header. The
  // head must end with a line end, which bounds the last value. Without a match *value is left as
  // it was.
  int count = 0;
  const std::size_t length = std::strlen(name);
  for (std::size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();
       at = head.find("\r\n", at + 2)) {
    const std::size_t line = at + 2;
    // The length test keeps the index inside the head, and the colon must follow the name
    // directly, so "Content-Length-X: 5" does not count as Content-Length.
    if (head.size() - line > length && head[line + length] == ':' &&
        ::strncasecmp(head.c_str() + line, name, length) == 0) {
      if (count++ == 0) {
        std::size_t begin = line + length + 1, end = head.find("\r\n", line);
        while (begin < end && (head[begin] == ' ' || head[begin] == '\t')) ++begin;
        *value = head.substr(begin, end - begin);
      }
    }
  }
  return count;
}

// The message goes into the JSON text unescaped, so callers must pass one without quotes,
// backslashes or control characters.
std::string answer(int status, const char* reason, const std::string& message) {
  std::string body = "{\"error\":\"" + message + "\"}\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// What a socket's peer is, as text: "127.0.0.1", "::1".
std::string peerAddress(const sockaddr_storage& address) {
  // Stays empty for any other address family; such peers would share one count under the empty
  // text.
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
  return text;
}

}  // namespace

struct FrontDoor::Impl {
  DoorLimits limits;
  int listening = -1;
  int wake[2] = {-1, -1};  // written by stop()
  // Atomic because stop() sets it from outside the loop while the relay threads read it without
  // the mutex.
  std::atomic<bool> stopping{false};

  std::mutex mutex;
  std::condition_variable readyChanged;
  std::deque<Pending> ready;              // whole requests for the relays
  std::map<std::string, int> perAddress;  // connections open, pending or relayed
  int open = 0;
  // Holds both ends of a relay, the client's socket and the inner one.
  std::set<int> relayed;  // the sockets of requests handed on, to shut at a stop

  // Sends a short answer on a connection not yet handed on, and closes it.
  void refuse(int fd, int status, const char* reason, const std::string& message) {
    // Sent without waiting, since the accepting thread calls this and must not be held up by one
    // client. The connection was never counted, so forget() must not follow.
    const std::string text = answer(status, reason, message);
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }

  // Takes the mutex itself, so it must not be called with the mutex held. An address is erased at
  // zero, or the map would grow with every address ever seen.
  void forget(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex);
    --open;
    if (--perAddress[address] <= 0) perAddress.erase(address);
  }

  // What a pending request lacks: nothing once whole (true), or the answer
  // that refuses it (*refusal set).
  bool whole(const Pending& p, std::string* refusal) const {
    const std::size_t headEnd = p.bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
      // The head has not ended yet: up to the limit more bytes are awaited, past it there is no
      // point in reading on.
      if (p.bytes.size() > limits.headBytes)
        *refusal = answer(431, "Request Header Fields Too Large",
                          "the request head is over " + std::to_string(limits.headBytes / 1024) + " KB");
      return false;
    }
    // The head can end within the bytes read and still be too long. The blank line counts: with a
    // limit of 16384, an end found at 16380 passes and one at 16381 is refused.
    if (headEnd + 4 > limits.headBytes) {
      *refusal = answer(431, "Request Header Fields Too Large",
                        "the request head is over " + std::to_string(limits.headBytes / 1024) + " KB");
      return false;
    }
    // Two bytes past the end keep the last header's own line end, which headerCount() needs to
    // find where its value stops.
    const std::string head = p.bytes.substr(0, headEnd + 2);
    std::string value;
    if (headerCount(head, "Transfer-Encoding", &value) > 0) {
      *refusal = answer(411, "Length Required", "a request body needs its Content-Length, not chunks");
      return false;
    }
    const int lengths = headerCount(head, "Content-Length", &value);
    // Refused even when the values agree, so that the body has one stated length.
    if (lengths > 1) {
      *refusal = answer(400, "Bad Request", "a request has one Content-Length header");
      return false;
    }
    std::size_t body = 0;
    if (lengths == 1) {
      char* end = nullptr;
      const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
      // strtoull accepts a minus sign and wraps the number, so the sign is tested apart. A number
      // too large for it comes back as the greatest value and then fails the size limit.
      if (value.empty() || *end != '\0' || value[0] == '-') {
        *refusal = answer(400, "Bad Request", "the Content-Length is not a number");
        return false;
      }
      if (n > limits.bodyBytes) {
        *refusal =
            answer(413, "Payload Too Large", "the body is over " + std::to_string(limits.bodyBytes / 1024) + " KB");
        return false;
      }
      body = static_cast<std::size_t>(n);
    }
    // With the blank line found at 100 and a body of 20, the request is whole from 124 bytes on.
    // False with no refusal set means that more must be read.
    return p.bytes.size() >= headEnd + 4 + body;
  }

  // The request to the inner port, its answer back to the client, both
  // closed at the end.
  void relay(Pending p, int innerPort) {
    // Closed after its answer, so that a next request comes on a new
    // connection and is read whole by the door again.
    const std::size_t line = p.bytes.find("\r\n");
    // whole() has already found a line end, so the search cannot fail; the header lands right
    // after the request line.
    p.bytes.insert(line + 2, "Connection: close\r\n");
    // The socket was accepted non-blocking for the poll loop. The send timeout set below only has
    // meaning on a blocking one.
    const int flags = ::fcntl(p.fd, F_GETFL);
    (void)::fcntl(p.fd, F_SETFL, flags & ~O_NONBLOCK);
    const timeval send{limits.sendSeconds, 0};
    (void)::setsockopt(p.fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
    const int inner = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(innerPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    {
      // Registered before stopping is tested: a stop that came earlier is seen in the flag, and
      // one that comes later finds both sockets in the set.
      std::lock_guard<std::mutex> lock(mutex);
      relayed.insert(p.fd);
      if (inner >= 0) relayed.insert(inner);
    }
    if (inner >= 0 && !stopping && ::connect(inner, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
      int yes = 1;
      (void)::setsockopt(inner, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      (void)::setsockopt(p.fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      if (writeAllBytes(inner, p.bytes.data(), p.bytes.size())) {
        char buffer[1 << 16];
        for (;;) {
          const ssize_t got = ::recv(inner, buffer, sizeof buffer, 0);
          if (got < 0 && errno == EINTR) continue;
          // The inner side's close marks the end of the answer, which is why the request had to
          // carry Connection: close.
          if (got <= 0) break;
          // A short count from a blocking send means that it timed out or failed partway, so the
          // rest is given up.
          if (::send(p.fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) break;
        }
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Taken out before the close. Otherwise a new connection could get the same descriptor
      // number, and a stop would shut the wrong socket.
      relayed.erase(p.fd);
      if (inner >= 0) relayed.erase(inner);
    }
    if (inner >= 0) ::close(inner);
    ::shutdown(p.fd, SHUT_WR);
    ::close(p.fd);
    forget(p.address);
  }

  void relayLoop(int innerPort) {
    for (;;) {
      Pending p;
      {
        std::unique_lock<std::mutex> lock(mutex);
        readyChanged.wait(lock, [&] { return stopping || !ready.empty(); });
        // The wait ends with an empty queue only at a stop, so each thread first helps to empty
        // the queue and then leaves.
        if (ready.empty()) return;
        p = std::move(ready.front());
        ready.pop_front();
      }
      if (stopping) {
        ::close(p.fd);
        forget(p.address);
        continue;
      }
      relay(std::move(p), innerPort);
    }
  }

  void accepted(int fd, const sockaddr_storage& from, std::vector<Pending>& pending) {
    const std::string address = peerAddress(from);
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Looking an address up creates a zero entry for it, which is erased below when the
      // connection is refused.
      if (open < limits.connections && perAddress[address] < limits.connectionsPerAddress) {
        ++open;
        ++perAddress[address];
        pending.push_back(Pending{fd, address, std::string(), nowMilliseconds() + 1000LL * limits.requestSeconds});
        return;
      }
      if (perAddress[address] == 0) perAddress.erase(address);
    }
    refuse(fd, 503, "Service Unavailable", "too many connections: try again in a moment");
  }

  void run(int innerPort) {
    std::vector<std::thread> relays;
    for (int k = 0; k < limits.relays; ++k) relays.emplace_back([this, innerPort] { relayLoop(innerPort); });
    std::vector<Pending> pending;
    std::vector<pollfd> fds;
    while (!stopping) {
      // Slot 0 is the listening socket, slot 1 the wake pipe, and slot k + 2 belongs to
      // pending[k]. The list must therefore not change before the loop below has read the results.
      fds.clear();
      fds.push_back({listening, POLLIN, 0});
      fds.push_back({wake[0], POLLIN, 0});
      // The wait ends at the nearest deadline, or after one second at the latest: with a deadline
      // 300 ms away poll waits about 300 ms.
      long long next = nowMilliseconds() + 1000;
      for (const Pending& p : pending) {
        fds.push_back({p.fd, POLLIN, 0});
        next = std::min(next, p.deadline);
      }
      const int wait = static_cast<int>(std::max<long long>(0, next - nowMilliseconds()));
      if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
      if (stopping || (fds[1].revents & POLLIN)) break;
      std::vector<Pending> still;
      const long long now = nowMilliseconds();
      for (std::size_t k = 0; k < pending.size(); ++k) {
        Pending& p = pending[k];
        const short events = fds[k + 2].revents;
        if (events & (POLLIN | POLLHUP | POLLERR)) {
          char buffer[1 << 14];
          // One read of at most 16 KB per round, so that a fast sender cannot keep the loop from
          // the others.
          const ssize_t got = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
          if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            ::close(p.fd);
            forget(p.address);
            continue;
          }
          if (got > 0) p.bytes.append(buffer, static_cast<std::size_t>(got));
        }
        std::string refusal;
        if (whole(p, &refusal)) {
          // The descriptor passes to a relay thread here, still counted; that thread closes it and
          // calls forget().
          std::lock_guard<std::mutex> lock(mutex);
          ready.push_back(std::move(p));
          readyChanged.notify_one();
          continue;
        }
        // Tested after whole(), so a request completed in the same round as its deadline is still
        // served.
        if (refusal.empty() && now >= p.deadline)
          refusal = answer(408, "Request Timeout",
                           "the request did not come whole within " + std::to_string(limits.requestSeconds) + " s");
        if (!refusal.empty()) {
          (void)::send(p.fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          ::shutdown(p.fd, SHUT_WR);
          ::close(p.fd);
          forget(p.address);
          continue;
        }
        still.push_back(std::move(p));
      }
      pending.swap(still);
      // Done after the swap, so new connections join the list that the next round polls. The
      // listening socket is non-blocking, and accept4 fails once none is left, which ends the
      // loop.
      if (fds[0].revents & POLLIN) {
        for (;;) {
          sockaddr_storage from{};
          socklen_t length = sizeof from;
          const int fd =
              ::accept4(listening, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (fd < 0) break;
          accepted(fd, from, pending);
        }
      }
    }
    // Stopped: nothing more is taken, what waits is dropped, what is
    // relayed is cut off.
    stopping = true;
    for (Pending& p : pending) {
      ::close(p.fd);
      forget(p.address);
    }
    {
      // The shutdown wakes threads blocked on these sockets but leaves the closing to them.
      // Holding the mutex for the notice keeps a thread between its test and its sleep from
      // missing the stop.
      std::lock_guard<std::mutex> lock(mutex);
      for (int fd : relayed) ::shutdown(fd, SHUT_RDWR);
      readyChanged.notify_all();
    }
    for (std::thread& t : relays) t.join();
  }
};

FrontDoor::FrontDoor(DoorLimits limits) : impl_(new Impl) {
  impl_->limits = limits;
  (void)::pipe2(impl_->wake, O_CLOEXEC | O_NONBLOCK);
}

// run() must have returned, since its threads use this state until they are joined.
FrontDoor::~FrontDoor() {
  if (impl_->listening >= 0) ::close(impl_->listening);
  for (int fd : impl_->wake)
    if (fd >= 0) ::close(fd);
  delete impl_;
}

int FrontDoor::bind(const std::string& address, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    *error = "cannot listen on " + address + " port " + service + " (no such address)";
    return -1;
  }
  int fd = -1;
  int why = 0;
  // A name can resolve to several addresses; the first that can be bound and listened on is taken.
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    // SO_REUSEADDR, so that a server restarted at once finds its port; not
    // SO_REUSEPORT, with which a second server on a port in use would share
    // it and take half of the first one's requests.
    int yes = 1;
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      // Kept before close() can change errno. It stays 0 when no socket could be made, and the
      // message then gives no reason.
      why = errno;
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    *error = "cannot listen on " + address + " port " + service +
             (why != 0 ? std::string(" (") + std::strerror(why) + ")" : std::string());
    return -1;
  }
  impl_->listening = fd;
  // Asked of the socket itself, since with port 0 the system has chosen the number.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

void FrontDoor::run(int innerPort) { impl_->run(innerPort); }

void FrontDoor::stop() {
  // The flag is set before the byte is written, so the loop finds it set when it wakes. The pipe
  // is non-blocking, so the write cannot hang; were it full, it would already be readable.
  impl_->stopping = true;
  if (impl_->wake[1] >= 0) (void)!::write(impl_->wake[1], "x", 1);
}

}  // namespace zevivad
