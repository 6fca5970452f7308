#include "files/console.h"

namespace zevivad {
namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

MaybeFailure Console::record(std::string_view text, bool /*openEnd*/) {
  // The line-control character: every text starts on a new line.
  endOpenLine();
  if (!text.empty()) text.remove_prefix(1);
  out_.write(text.data(), text.size());
  lineOpen_ = true;
  return std::nullopt;
}

void Console::endOpenLine() {
  if (lineOpen_) out_.write(kLineEnd.data(), kLineEnd.size());
  lineOpen_ = false;
}

}  // namespace zevivad
