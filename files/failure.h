#pragma once
// Run-time failures: what ends a run at once, and the report it leaves on the
// standard error output. Every report starts with CR LF, then
// "run-time error " and the code; the rest depends on the kind:
//
//   F6416 OPEN of "deck.dat" ->
//     "\r\nrun-time error F6416: OPEN(deck.dat)\r\n- file not found\r\n"
//   M6103 (a division by zero) ->
//     "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n"
//   M6201 in sqrt ->
//     "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "files/platform.h"
#include "numeric/floating_point.h"

namespace zevivad {

enum class FailureCode {
  F6100,  // integer field outside 32 bits
  F6101,  // integer field with an invalid character
  F6102,  // real field with a second decimal point before any digit
  F6103,  // real field with an invalid character
  F6104,  // real field too large
  F6414,  // file cannot be opened (access denied, a directory, ...)
  F6416,  // file or its directory not found
  F6417,  // an output file that is the deck itself
  F6501,  // end of file
  F6502,  // read error
  F6503,  // write error
  M6101,  // floating-point invalid operation
  M6103,  // floating-point division by zero
  M6104,  // floating-point overflow
  M6201,  // function argument outside its domain
  M6202,  // function singularity
  M6203,  // function result too large
  M6205,  // function total loss of precision
};

enum class Statement { Open, Read, Write, Math };

struct Failure {
  FailureCode code;
  Statement statement = Statement::Math;
  std::string fileName;           // for OPEN, READ and WRITE
  const char* function = nullptr;  // for the M62xx codes

  static Failure file(FailureCode code, Statement statement, std::string fileName) {
    return Failure{code, statement, std::move(fileName), nullptr};
  }
  static Failure math(MathFault fault, const char* function);
  // A file that cannot be opened: F6416 when it or its directory is not
  // found, F6414 otherwise.
  static Failure open(OpenError error, std::string fileName) {
    return file(error == OpenError::NotFound ? FailureCode::F6416 : FailureCode::F6414, Statement::Open,
                std::move(fileName));
  }
};

const char* failureCodeText(FailureCode code);  // "F6416"
int exitStatusOf(FailureCode code);              // 1, 129, 131 or 132

// Writes the report into out (no allocation, safe in a signal handler);
// returns its length, cut to capacity.
std::size_t formatFailureReport(const Failure& failure, char* out, std::size_t capacity);
std::string failureReport(const Failure& failure);

// Nothing on success, or the failure that ends the run; true when there is
// a failure:  if (MaybeFailure s = file.write(text)) return s;
using MaybeFailure = std::optional<Failure>;

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}          // NOLINT: implicit by design
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT
  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace zevivad
