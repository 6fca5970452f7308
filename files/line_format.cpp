#include "files/line_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numeric/field_editing.h"
#include "numeric/floating_point.h"

namespace zevivad {
namespace {

[[noreturn]] void malformed(std::string_view notation) {
  std::fprintf(stderr, "malformed output format: %.*s\n", static_cast<int>(notation.size()),
               notation.data());
  std::abort();
}

class Parser {
 public:
  explicit Parser(std::string_view notation) : s_(notation) {}

  std::vector<FormatItem> parseAll() {
    auto items = parseItems();
    if (pos_ != s_.size()) malformed(s_);
    return items;
  }

 private:
  // Reads items up to the end of the notation or a closing parenthesis, which is left for the
  // caller to judge: a group requires it, while parseAll rejects it, as in "I2),A3". Commas and
  // blanks are skipped alike, so separators are optional.
  std::vector<FormatItem> parseItems() {
    std::vector<FormatItem> items;
    for (;;) {
      while (pos_ < s_.size() && (s_[pos_] == ',' || s_[pos_] == ' ')) ++pos_;
      if (pos_ == s_.size() || s_[pos_] == ')') return items;
      char c = s_[pos_];
      if (c == '\'') {
        FormatItem item;
        item.kind = FormatItem::Kind::Literal;
        ++pos_;
        for (;;) {
          if (pos_ == s_.size()) malformed(s_);
          if (s_[pos_] == '\'') {
            // A doubled quote has to be looked for before a single one ends the literal: 'it''s'
            // gives it's.
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
              item.text.push_back('\'');
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          item.text.push_back(s_[pos_++]);
        }
        items.push_back(std::move(item));
        continue;
      }
      if (c == '/' || c == '\\') {
        FormatItem item;
        item.kind = c == '/' ? FormatItem::Kind::RecordEnd : FormatItem::Kind::OpenEnd;
        ++pos_;
        items.push_back(std::move(item));
        continue;
      }
      // Literals, '/' and '\' were handled above, so a count in front of one of them ends in the
      // default case and aborts.
      int count = number(1);
      if (pos_ == s_.size()) malformed(s_);
      c = s_[pos_++];
      FormatItem item;
      item.count = count;
      switch (c) {
        case 'X':
          item.kind = FormatItem::Kind::Skip;
          items.push_back(std::move(item));
          continue;
        case '(':
          item.kind = FormatItem::Kind::Group;
          item.items = parseItems();
          if (pos_ == s_.size() || s_[pos_] != ')') malformed(s_);
          ++pos_;
          items.push_back(std::move(item));
          continue;
        case 'I':
          item.kind = FormatItem::Kind::Integer;
          break;
        case 'F':
          item.kind = FormatItem::Kind::Real;
          break;
        case 'A':
          item.kind = FormatItem::Kind::Text;
          break;
        default:
          malformed(s_);
      }
      // -1 stands for missing digits, so a field without a width fails the next check just as
      // width 0 does.
      item.width = number(-1);
      if (item.width < 1) malformed(s_);
      if (item.kind == FormatItem::Kind::Real) {
        if (pos_ == s_.size() || s_[pos_] != '.') malformed(s_);
        ++pos_;
        item.decimals = number(-1);
        if (item.decimals < 0 || item.decimals > 40) malformed(s_);
      }
      // rFw.d stands for r such fields in a row.
      int repeat = item.count;
      // The repeat is unrolled into copies: 3F5.1 becomes three items of count 1, and a count of 0
      // adds none.
      item.count = 1;
      for (int k = 0; k < repeat; ++k) items.push_back(item);
    }
  }

  int number(int absent) {
    if (pos_ == s_.size() || s_[pos_] < '0' || s_[pos_] > '9') return absent;
    int n = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') n = n * 10 + (s_[pos_++] - '0');
    return n;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// The fields of items after pending blanks, as LineFormat::realFields
// gives them; false at an item that is neither a skip nor a real field.
bool flattenRealFields(const std::vector<FormatItem>& items, int& pending, std::vector<LineFormat::RealField>& out) {
  for (const FormatItem& item : items) {
    switch (item.kind) {
      case FormatItem::Kind::Skip:
        // pending is shared through the recursion, so blanks that end a group go to the field
        // after it: "2(F5.1,2X),F4.0" gives {0, 5, 1}, {2, 5, 1}, {2, 4, 0}. Blanks after the last
        // field never enter the list.
        pending += item.count;
        break;
      case FormatItem::Kind::Real:
        out.push_back({pending, item.width, item.decimals});
        pending = 0;
        break;
      case FormatItem::Kind::Group:
        for (int k = 0; k < item.count; ++k)
          if (!flattenRealFields(item.items, pending, out)) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

class FormatRun {
 public:
  FormatRun(RecordSink& sink, std::span<const FormatValue> values) : sink_(sink), values_(values) {}

  MaybeFailure run(const std::vector<FormatItem>& items) {
    MaybeFailure status = runItems(items);
    if (status) return status;
    // The last record goes out even when empty, and it is the only one that can be marked open.
    // Blanks still pending are dropped.
    return sink_.record(record_, openEnd_);
  }

 private:
  // Returns a failure of the sink; stopped_ says the values ran out.
  MaybeFailure runItems(const std::vector<FormatItem>& items) {
    for (const FormatItem& item : items) {
      switch (item.kind) {
        case FormatItem::Kind::Literal:
          flushPending();
          record_.append(item.text);
          break;
        case FormatItem::Kind::Skip:
          pending_ += item.count;
          break;
        case FormatItem::Kind::RecordEnd: {
          // Blanks before a record end are discarded, so they neither trail this record nor indent
          // the next.
          pending_ = 0;
          MaybeFailure s = sink_.record(record_, false);
          record_.clear();
          if (s) return s;
          break;
        }
        case FormatItem::Kind::Group:
          // Without the test of stopped_, a group would start over after the values ran out and
          // repeat its leading literals.
          for (int k = 0; k < item.count && !stopped_; ++k) {
            if (MaybeFailure s = runItems(item.items)) return s;
          }
          break;
        case FormatItem::Kind::OpenEnd:
          openEnd_ = true;
          break;
        case FormatItem::Kind::Integer:
        case FormatItem::Kind::Real:
        case FormatItem::Kind::Text:
          // Tested before flushPending, so blanks leading to a field without a value are not
          // written: "I2,5X,I2" with {3} gives " 3". Values left over at the end of the format are
          // ignored.
          if (next_ == values_.size()) {
            stopped_ = true;
            break;
          }
          flushPending();
          editField(item, values_[next_]);
          ++next_;
          break;
      }
      // The break inside the switch leaves only the switch; this one ends the items, at each level
      // of nesting in turn.
      if (stopped_) break;
    }
    return std::nullopt;
  }

  void editField(const FormatItem& item, const FormatValue& value) {
    if (item.kind == FormatItem::Kind::Integer && std::holds_alternative<std::int32_t>(value)) {
      appendInteger(record_, std::get<std::int32_t>(value), item.width);
    } else if (item.kind == FormatItem::Kind::Real && std::holds_alternative<double>(value)) {
      appendFixed(record_, std::get<double>(value), item.width, item.decimals);
    } else if (item.kind == FormatItem::Kind::Text && std::holds_alternative<std::string_view>(value)) {
      appendText(record_, std::get<std::string_view>(value), item.width);
    } else {
      std::fprintf(stderr, "output value of the wrong type for its field\n");
      std::abort();
    }
  }

  void flushPending() {
    if (pending_ == 0) return;  // the fields of a row follow one another
    record_.append(static_cast<std::size_t>(pending_), ' ');
    pending_ = 0;
  }

  RecordSink& sink_;
  std::span<const FormatValue> values_;
  std::size_t next_ = 0;
  std::string record_;
  int pending_ = 0;
  bool stopped_ = false;
  bool openEnd_ = false;
};

}  // namespace

LineFormat::LineFormat(std::string_view notation) : items_(Parser(notation).parseAll()) {
  int pending = 0;
  // A failed attempt can leave the fields collected before the unsuitable item, so the list is
  // emptied; an empty list sends writes through FormatRun.
  if (!flattenRealFields(items_, pending, realFields_)) realFields_.clear();
  for (const RealField& field : realFields_)
    realRecordLength_ += static_cast<std::size_t>(field.blanks) + static_cast<std::size_t>(field.width);
}

MaybeFailure writeFormatted(RecordSink& sink, const LineFormat& format, std::span<const FormatValue> values) {
  checkFloatingPointFlags();  // a pending fault ends the run before its record
  FormatRun run(sink, values);
  return run.run(format.items());
}

MaybeFailure writeFormatted(RecordSink& sink, const LineFormat& format, std::span<const double> values,
                            EditedFields& memo) {
  checkFloatingPointFlags();
  const std::vector<LineFormat::RealField>& fields = format.realFields();
  if (fields.empty() || fields.size() != values.size()) {
    const std::vector<FormatValue> general(values.begin(), values.end());
    return writeFormatted(sink, format, general);
  }
  if (memo.fields.size() < fields.size()) memo.fields.resize(fields.size());
  // Blanks and kept texts are copied in whole words, which may run past
  // the field into the next one (written after it) or into the room
  // after the record.
  constexpr std::size_t kWord = EditedFields::kWidest;
  const std::size_t length = format.realRecordLength();
  memo.record.resize(length + kWord);
  char* out = memo.record.data();
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const LineFormat::RealField& field = fields[k];
    const auto blanks = static_cast<std::size_t>(field.blanks), width = static_cast<std::size_t>(field.width);
    if (blanks <= kWord) std::memset(out, ' ', kWord);
    else std::memset(out, ' ', blanks);
    out += blanks;
    EditedFields::Field& last = memo.fields[k];
    std::uint64_t bits;
    std::memcpy(&bits, &values[k], sizeof bits);
    if (last.set && last.bits == bits && last.width == field.width && last.decimals == field.decimals) {
      std::memcpy(out, last.text.data(), kWord);
    } else {
      editFixedInto(out, values[k], field.width, field.decimals);
      if (width <= kWord) {
        std::memcpy(last.text.data(), out, kWord);
        last.bits = bits;
        last.width = field.width;
        last.decimals = field.decimals;
        last.set = true;
      }
    }
    out += width;
  }
  return sink.record(std::string_view(memo.record.data(), length), false);
}

}  // namespace zevivad
