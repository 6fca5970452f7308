/*
 * Turns a failure into the report text and exit status that a run ends with. One lookup, infoOf,
 * holds the printed code, description and status for each FailureCode, and the public functions
 * draw on it. formatFailureReport assembles the report through a Writer in the caller's buffer;
 * failureReport wraps it for callers that want a string.
 */
#include "files/failure.h"

#include <cstring>

namespace zevivad {
namespace {

struct CodeInfo {
  const char* text;
  const char* description;  // for the F codes
  int exitStatus;
};

// The descriptions of M6201 to M6205 begin with a colon because they are put straight after the
// function name, as in "sqrt" then ": DOMAIN error"; the others follow text that already ends in a
// space. A value outside the enumerators gets question marks and status 1.
CodeInfo infoOf(FailureCode code) {
  switch (code) {
    case FailureCode::F6100: return {"F6100", "integer outside the 32-bit range", 1};
    case FailureCode::F6101: return {"F6101", "invalid character in an integer field", 1};
    case FailureCode::F6102: return {"F6102", "second decimal point in a real field", 1};
    case FailureCode::F6103: return {"F6103", "invalid character in a real field", 1};
    case FailureCode::F6104: return {"F6104", "real value too large", 1};
    case FailureCode::F6414: return {"F6414", "file cannot be opened (access denied)", 1};
    case FailureCode::F6416: return {"F6416", "file not found", 1};
    case FailureCode::F6417:
      return {"F6417", "file is the deck being read, which is never written over", 1};
    case FailureCode::F6501: return {"F6501", "end of file", 1};
    case FailureCode::F6502: return {"F6502", "read error", 1};
    case FailureCode::F6503: return {"F6503", "write error (disk full or device failure)", 1};
    case FailureCode::M6101: return {"M6101", "invalid", 129};
    case FailureCode::M6103: return {"M6103", "divide by 0", 131};
    case FailureCode::M6104: return {"M6104", "overflow", 132};
    case FailureCode::M6201: return {"M6201", ": DOMAIN error", 1};
    case FailureCode::M6202: return {"M6202", ": SING error", 1};
    case FailureCode::M6203: return {"M6203", ": OVERFLOW error", 1};
    case FailureCode::M6205: return {"M6205", ": TLOSS error", 1};
  }
  return {"?", "?", 1};
}

const char* statementText(Statement statement) {
  switch (statement) {
    case Statement::Open: return "OPEN";
    case Statement::Read: return "READ";
    case Statement::Write: return "WRITE";
    case Statement::Math: return "MATH";
  }
  return "?";
}

// Appends to a fixed buffer without allocating. Once capacity is reached, further characters are
// dropped silently, and no terminating NUL is written.
class Writer {
 public:
  Writer(char* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
  void put(const char* text) { put(text, std::strlen(text)); }
  void put(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n && length_ < capacity_; ++i) out_[length_++] = text[i];
  }
  std::size_t length() const { return length_; }

 private:
  char* out_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

}  // namespace

// function must be null for Invalid, DivideByZero and Overflow, and must name the function for the
// other four: formatFailureReport picks the layout by that pointer, not by the code. Only the
// pointer is kept, so the name has to outlive the Failure.
Failure Failure::math(MathFault fault, const char* function) {
  FailureCode code = FailureCode::M6101;
  switch (fault) {
    case MathFault::Invalid: code = FailureCode::M6101; break;
    case MathFault::DivideByZero: code = FailureCode::M6103; break;
    case MathFault::Overflow: code = FailureCode::M6104; break;
    case MathFault::Domain: code = FailureCode::M6201; break;
    case MathFault::Singularity: code = FailureCode::M6202; break;
    case MathFault::ResultOverflow: code = FailureCode::M6203; break;
    case MathFault::TotalLoss: code = FailureCode::M6205; break;
  }
  return Failure{code, Statement::Math, std::string(), function};
}

const char* failureCodeText(FailureCode code) { return infoOf(code).text; }

int exitStatusOf(FailureCode code) { return infoOf(code).exitStatus; }

std::size_t formatFailureReport(const Failure& failure, char* out, std::size_t capacity) {
  CodeInfo info = infoOf(failure.code);
  Writer w(out, capacity);
  w.put("\r\nrun-time error ");
  w.put(info.text);
  w.put(": ");
  w.put(statementText(failure.statement));
  if (failure.statement == Statement::Math) {
    w.put("\r\n- ");
    if (failure.function != nullptr) {
      w.put(failure.function);
      w.put(info.description);
    } else {
      w.put("floating-point error: ");
      w.put(info.description);
    }
  } else {
    w.put("(");
    // The name comes before the description, so a very long name can push the description out of
    // the buffer.
    w.put(failure.fileName.data(), failure.fileName.size());
    w.put(")\r\n- ");
    w.put(info.description);
  }
  w.put("\r\n");
  return w.length();
}

std::string failureReport(const Failure& failure) {
  // A report longer than this loses its end.
  char buffer[512];
  std::size_t n = formatFailureReport(failure, buffer, sizeof buffer);
  return std::string(buffer, n);
}

}  // namespace zevivad
