#include "report/speed_result_file.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "numeric/decimal_conversion.h"
#include "numeric/floating_point.h"
#include "report/free_number.h"

namespace zevivad {
namespace {

constexpr int kLineBudget = 79;  // characters, the record's first blank not counted
constexpr std::size_t kValueWidth = 24;

void appendRecordText(std::string& out, const SpeedResult& result) {
  out.push_back(' ');
  int budgetLeft = kLineBudget;
  bool first = true;
  char text[24];
  for (double value : valuesInOrder(result)) {
    // The first value of the record takes 24 characters, every later one a
    // separating blank more; a value that does not fit what is left of the
    // line's budget starts a new line.
    int width = first ? 24 : 25;
    if (width >= budgetLeft) {
      out.append("\r\n");
      budgetLeft = kLineBudget;
    }
    if (!first) out.push_back(' ');
    std::size_t length = static_cast<std::size_t>(formatFreeNumber(value, text));
    out.append(kValueWidth - length, ' ');
    out.append(text, length);
    budgetLeft -= width;
    first = false;
  }
  out.append("\r\n");
}

}  // namespace

std::string speedRecordText(const SpeedResult& result) {
  std::string text;
  appendRecordText(text, result);
  return text;
}

Result<std::unique_ptr<SpeedResultFile>> SpeedResultFile::open(FileSystem& files) {
  OpenError error{};
  auto file = files.openOrCreate(kScratchFileName, &error);
  if (!file) {
    return Failure::file(error == OpenError::NotFound ? FailureCode::F6416 : FailureCode::F6414,
                         Statement::Open, kScratchFileName);
  }
  return std::unique_ptr<SpeedResultFile>(
      new SpeedResultFile(std::make_unique<BufferedFile>(std::move(file), kScratchFileName)));
}

Status SpeedResultFile::append(const SpeedResult& result) {
  line_.clear();
  appendRecordText(line_, result);
  if (Status s = file_->write(line_)) return s;
  ++speedCount_;
  return std::nullopt;
}

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// The number's bytes are all above the blank; the blanks, CR and LF below
// or at it. Eight bytes at a time while they are there.
inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

const char* skipBlanks(const char* p, const char* end) {
  while (end - p >= 8) {
    const std::uint64_t notBlank = load8(p) ^ (kOnes * ' ');
    if (notBlank != 0) return p + std::countr_zero(notBlank) / 8;
    p += 8;
  }
  while (p != end && *p == ' ') ++p;
  return p;
}

const char* wordEnd(const char* p, const char* end) {
  while (end - p >= 8) {
    const std::uint64_t word = load8(p);
    const std::uint64_t atOrBelowBlank = (word - kOnes * 0x21) & ~word & kHighs;
    if (atOrBelowBlank != 0) return p + std::countr_zero(atOrBelowBlank) / 8;
    p += 8;
  }
  while (p != end && static_cast<unsigned char>(*p) > ' ') ++p;
  return p;
}

// A record of the scratch file as this program writes it, parsed in place
// from the buffered text: false when it is not there in that form, and the
// general reading decides.
bool parseRecordInPlace(std::string_view text, SpeedResult& result, std::size_t* used) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (double* field : fieldsInOrder(result)) {
    p = skipBlanks(p, end);
    if (p != end && (*p == '\r' || *p == '\n')) {  // a line end between two numbers
      while (p != end && isBlank(*p)) ++p;
    }
    const char* word = p;
    p = wordEnd(p, end);
    if (p == end || !isBlank(*p)) return false;  // the window ends inside the record
    std::optional<double> value = parseFreeNumber(word, p);
    if (!value) return false;
    *field = *value;
  }
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  if (lf == nullptr) return false;
  *used = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
  return true;
}

constexpr std::size_t kRecordWindow = 2048;  // a record is 693 bytes

}  // namespace

Result<SpeedResult> SpeedResultFile::readNext() {
  SpeedResult result;
  auto window = file_->peek(kRecordWindow);
  if (!window.ok()) return window.failure();
  std::size_t used = 0;
  if (parseRecordInPlace(window.value(), result, &used)) {
    file_->consume(used);
    return result;
  }
  // Anything else: number by number, with the failures it may meet.
  for (double* field : fieldsInOrder(result)) {
    auto word = file_->nextWord();
    if (!word.ok()) return word.failure();
    if (word.value().empty()) return Failure::file(FailureCode::F6501, Statement::Read, kScratchFileName);
    bool tooLarge = false;
    std::optional<double> value =
        parseDecimalNumber(word.value().data(), word.value().data() + word.value().size(), &tooLarge);
    if (!value) {
      if (tooLarge) raiseMathFault(MathFault::Overflow, nullptr);
      return Failure::file(FailureCode::F6103, Statement::Read, kScratchFileName);
    }
    *field = *value;
  }
  if (Status s = file_->skipLine()) return *s;
  return result;
}

}  // namespace zevivad
