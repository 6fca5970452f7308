#pragma once
// The console dialogue. Every console text begins with a line-control
// character that is not displayed; the blank, the only one used, starts the
// text on a new line. The line end of a text is written only when the next
// text begins or the run ends, and a typed reply ends its own line:
//
//   text " Datoteka: " (open), reply "deck.dat", text " GRESKA ..."
//     -> "Datoteka: " then "GRESKA ..." (the reply ended the line)
//   text " A", text " B", end  -> "A\r\nB\r\n"

#include <string_view>

#include "files/line_format.h"
#include "files/platform.h"

namespace zevivad {

class Console : public RecordSink {
 public:
  explicit Console(ByteSink& out) : out_(out) {}

  MaybeFailure record(std::string_view text, bool openEnd) override;

  // A reply has been typed: it ended its own line.
  void replyTyped() { lineOpen_ = false; }

  // Writes the line end of a text still open (at the end of the run).
  void endOpenLine();

 private:
  ByteSink& out_;
  bool lineOpen_ = false;
};

}  // namespace zevivad
