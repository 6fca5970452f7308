#include "report/speed_result_file.h"

#include <cstring>
#include <type_traits>

#include "numeric/decimal_conversion.h"
#include "numeric/floating_point.h"
#include "numeric/free_number.h"
#include "files/word_scan.h"

namespace zevivad {
namespace {

constexpr int kLineBudget = 79;  // characters, the record's first blank not counted
constexpr std::size_t kValueWidth = 24;
// A record as append lays it out: nine lines of three 24-character fields,
// each after one blank, and CR LF.
constexpr std::size_t kLineLength = 3 * (1 + kValueWidth) + 2;
constexpr std::size_t kRecordLength = 9 * kLineLength;  // 693

// The record's text; a field whose value has the bits of the one at its
// place in memo takes memo's text, and memo keeps every field formed.
template <class Memo>
void appendSpeedRecordText(std::string& out, const SpeedResult& result, Memo* memo) {
  char text[1024];  // a record is 693 characters
  std::size_t n = 0;
  text[n++] = ' ';
  int budgetLeft = kLineBudget;
  bool first = true;
  std::size_t k = 0;
  for (double value : valuesInOrder(result)) {
    // The first value of the record takes 24 characters, every later one a
    // separating blank more; a value that does not fit what is left of the
    // line's budget starts a new line.
    int width = first ? 24 : 25;
    if (width >= budgetLeft) {
      text[n++] = '\r';
      text[n++] = '\n';
      budgetLeft = kLineBudget;
    }
    if (!first) text[n++] = ' ';
    if constexpr (std::is_same_v<Memo, std::nullptr_t>) {
      formatFreeNumberField(value, text + n);
    } else {
      auto& last = (*memo)[k];
      std::uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      if (last.set && last.bits == bits) {
        std::memcpy(text + n, last.text.data(), kValueWidth);
      } else {
        formatFreeNumberField(value, text + n);
        std::memcpy(last.text.data(), text + n, kValueWidth);
        last.bits = bits;
        last.set = true;
      }
    }
    ++k;
    n += kValueWidth;
    budgetLeft -= width;
    first = false;
  }
  text[n++] = '\r';
  text[n++] = '\n';
  out.append(text, n);
}

}  // namespace

std::string speedRecordText(const SpeedResult& result) {
  std::string text;
  appendSpeedRecordText(text, result, static_cast<std::nullptr_t*>(nullptr));
  return text;
}

SpeedResult appendSpeedRecordReadBack(std::string& out, const SpeedResult& result) {
  appendSpeedRecordText(out, result, static_cast<std::nullptr_t*>(nullptr));
  // Each value as its field reads back.
  SpeedResult read = result;
  for (double* field : fieldsInOrder(read))
    if (std::optional<double> value = freeNumberReadBack(*field)) *field = *value;
  return read;
}

Result<std::unique_ptr<SpeedResultFile>> SpeedResultFile::open(FileSystem& files) {
  auto file = BufferedFile::openOrCreate(files, kScratchFileName);
  if (!file.ok()) return file.failure();
  return std::unique_ptr<SpeedResultFile>(new SpeedResultFile(std::move(file.value())));
}

MaybeFailure SpeedResultFile::append(const SpeedResult& result) {
  checkFloatingPointFlags();  // a pending fault ends the run before its speed
  line_.clear();
  appendSpeedRecordText(line_, result, &written_);
  if (MaybeFailure s = file_->write(line_)) return s;
  ++speedCount_;
  return std::nullopt;
}

namespace {

static_assert(kSpeedResultFields == 27);

// The same record in any blank-separated layout, parsed in place from the
// buffered text: false when it is not there in the free number form, and
// the general reading decides.
bool parseRecordInPlace(std::string_view text, std::uint32_t wanted, SpeedResult& result, std::size_t* used) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint32_t bit = 1;
  for (double* field : fieldsInOrder(result)) {
    const char* word = skipWordSeparators(p, end);
    p = findWordEnd(word, end);
    if (p == end) return false;  // the window ends inside the record
    if (wanted & bit) {
      std::optional<double> value = parseFreeNumber(word, p);
      if (!value) return false;
      *field = *value;
    } else if (!isFreeNumberWellInRange(word, p)) {
      return false;
    }
    bit <<= 1;
  }
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  if (lf == nullptr) return false;
  *used = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
  return true;
}

constexpr std::size_t kRecordWindow = 2048;  // a record is 693 bytes

}  // namespace

// The record at the start of text when it is laid out exactly as append
// lays it out, parsed by the columns without looking for the words; false
// for anything else, which only the reading by words can read, or fail on,
// as it must.
bool SpeedResultFile::parseRecordText(std::string_view text, std::uint32_t wanted, SpeedResult& result) {
  using State = ReadField::State;
  if (text.size() < kRecordLength) return false;
  const auto fields = fieldsInOrder(result);
  const char* line = text.data();
  for (int k = 0; k < kSpeedResultFields; k += 3, line += kLineLength) {
    if (line[kLineLength - 2] != '\r' || line[kLineLength - 1] != '\n') return false;
    for (int j = 0; j < 3; ++j) {
      const char* field = line + 1 + j * (1 + kValueWidth);
      if (field[-1] != ' ') return false;
      const auto i = static_cast<std::size_t>(k + j);
      const bool read = (wanted >> i) & 1;
      ReadField& last = read_[i];
      if (last.state >= (read ? State::Value : State::WellInRange) &&
          std::memcmp(field, last.text.data(), kValueWidth) == 0) {
        if (read) *fields[i] = last.value;
        continue;
      }
      if (read) {
        if (!parseFreeNumberField(field, fields[i])) return false;
        last.value = *fields[i];
        last.state = State::Value;
      } else {
        if (!isFreeNumberFieldWellInRange(field)) return false;
        last.state = State::WellInRange;
      }
      std::memcpy(last.text.data(), field, kValueWidth);
    }
  }
  return true;
}

Result<SpeedResult> SpeedResultFile::readNext(std::uint32_t wanted) {
  SpeedResult result;
  auto window = file_->peek(kRecordWindow);
  if (!window.ok()) return window.failure();
  if (parseRecordText(window.value(), wanted, result)) {
    file_->consume(kRecordLength);
    return result;
  }
  result = SpeedResult{};
  std::size_t used = 0;
  if (parseRecordInPlace(window.value(), wanted, result, &used)) {
    file_->consume(used);
    return result;
  }
  // Anything else: number by number, all of them, with the failures it may
  // meet.
  result = SpeedResult{};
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
  if (MaybeFailure s = file_->skipLine()) return *s;
  std::uint32_t bit = 1;
  for (double* field : fieldsInOrder(result)) {
    if (!(wanted & bit)) *field = 0.0;
    bit <<= 1;
  }
  return result;
}

}  // namespace zevivad
