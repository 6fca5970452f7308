#include "files/line_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numeric/field_editing.h"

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

class FormatRun {
 public:
  FormatRun(RecordSink& sink, std::span<const FormatValue> values, EditedFields* memo = nullptr)
      : sink_(sink), values_(values), memo_(memo), record_(memo != nullptr ? memo->record : ownRecord_) {
    record_.clear();
    if (memo_ != nullptr && memo_->fields.size() < values.size()) memo_->fields.resize(values.size());
  }

  MaybeFailure run(const std::vector<FormatItem>& items) {
    MaybeFailure status = runItems(items);
    if (status) return status;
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
          pending_ = 0;
          MaybeFailure s = sink_.record(record_, false);
          record_.clear();
          if (s) return s;
          break;
        }
        case FormatItem::Kind::Group:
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
          if (next_ == values_.size()) {
            stopped_ = true;
            break;
          }
          flushPending();
          editField(item, values_[next_], next_);
          ++next_;
          break;
      }
      if (stopped_) break;
    }
    return std::nullopt;
  }

  void editField(const FormatItem& item, const FormatValue& value, std::size_t place) {
    if (item.kind == FormatItem::Kind::Integer && std::holds_alternative<std::int32_t>(value)) {
      appendInteger(record_, std::get<std::int32_t>(value), item.width);
    } else if (item.kind == FormatItem::Kind::Real && std::holds_alternative<double>(value)) {
      const double x = std::get<double>(value);
      if (memo_ == nullptr) {
        appendFixed(record_, x, item.width, item.decimals);
        return;
      }
      // A format edits the value at a place always by the same field.
      EditedFields::Field& last = memo_->fields[place];
      std::uint64_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      if (last.set && last.bits == bits && last.width == item.width && last.decimals == item.decimals) {
        record_.append(last.text);
        return;
      }
      const std::size_t begin = record_.size();
      appendFixed(record_, x, item.width, item.decimals);
      last.text.assign(record_, begin);
      last.bits = bits;
      last.width = item.width;
      last.decimals = item.decimals;
      last.set = true;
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
  EditedFields* memo_;
  std::size_t next_ = 0;
  std::string ownRecord_;
  std::string& record_;
  int pending_ = 0;
  bool stopped_ = false;
  bool openEnd_ = false;
};

}  // namespace

LineFormat::LineFormat(std::string_view notation) : items_(Parser(notation).parseAll()) {}

MaybeFailure writeFormatted(RecordSink& sink, const LineFormat& format, std::span<const FormatValue> values) {
  FormatRun run(sink, values);
  return run.run(format.items());
}

MaybeFailure writeFormatted(RecordSink& sink, const LineFormat& format, std::span<const FormatValue> values,
                            EditedFields& memo) {
  FormatRun run(sink, values, &memo);
  return run.run(format.items());
}

}  // namespace zevivad
