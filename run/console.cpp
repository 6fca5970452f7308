#include "run/console.h"

namespace zevivad {
namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

Status Console::record(std::string_view text, bool /*openEnd*/) {
  // The line-control character: every text starts on a new line.
  endOpenLine();
  if (!text.empty()) text.remove_prefix(1);
  out_.write(text.data(), text.size());
  lineOpen_ = true;
  return std::nullopt;
}

std::optional<std::string> Console::readReply(int width) {
  lineOpen_ = false;  // the typed reply has ended its own line
  if (!reader_.beginRecord()) return std::nullopt;
  std::string reply = reader_.readTextField(width);
  reader_.endRecord();
  return reply;
}

void Console::endOpenLine() {
  if (lineOpen_) out_.write(kLineEnd.data(), kLineEnd.size());
  lineOpen_ = false;
}

}  // namespace zevivad
