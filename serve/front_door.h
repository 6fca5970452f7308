#pragma once
// The server's door to the network: it takes every connection, reads each
// request whole (head and body) without giving it a thread, and only then
// hands it to the HTTP side on an inner loopback port, relaying the answer
// back. A request is bounded in size and in time, and connections in
// number, so that slow, idle or flooding clients cannot hold the server:
//
//   a head over 16 KB                      -> 431, closed
//   a body over the API's 64 KB            -> 413, closed
//   a request not whole within 10 s        -> 408, closed
//   more than 512 connections, or 64 from one address -> 503, closed
//
// Each request is answered and its connection closed (Connection: close),
// so that the next request on it is read whole again.

#include <atomic>
#include <cstddef>
#include <string>

namespace zevivad {

struct DoorLimits {
  std::size_t headBytes = 16 * 1024;
  std::size_t bodyBytes = 64 * 1024;
  int requestSeconds = 10;
  int connections = 512;
  int connectionsPerAddress = 64;
  int relays = 64;       // requests handed on at once
  int sendSeconds = 60;  // a client that reads none of its answer for so long is dropped
};

class FrontDoor {
 public:
  explicit FrontDoor(DoorLimits limits = {});
  ~FrontDoor();
  FrontDoor(const FrontDoor&) = delete;
  FrontDoor& operator=(const FrontDoor&) = delete;

  // Listens on the address and port (0: any free one), SO_REUSEADDR only;
  // the port, or -1 and *error.
  int bind(const std::string& address, int port, std::string* error);

  // Takes connections until stop(), handing whole requests to the inner
  // port on 127.0.0.1.
  void run(int innerPort);

  // Ends run() at once: async-signal-safe.
  void stop();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace zevivad
