#pragma once
// The console dialogue. Every console text begins with a line-control
// character that is not displayed; the blank, the only one used, starts the
// text on a new line. The line end of a text is written only when the next
// text begins or the run ends, and a typed reply ends its own line:
//
//   text " Datoteka: " (open), reply "deck.dat", text " GRESKA ..."
//     -> "Datoteka: " then "GRESKA ..." (the reply ended the line)
//   text " A", text " B", end  -> "A\r\nB\r\n"

#include <optional>
#include <string>
#include <string_view>

#include "report/line_format.h"
#include "run/platform.h"
#include "run/record_reader.h"

namespace zevivad {

class Console : public RecordSink {
 public:
  Console(ByteSource& in, ByteSink& out) : reader_(in), out_(out) {}

  Status record(std::string_view text, bool openEnd) override;

  // One reply line read as a text field of width columns (Aw); nullopt at
  // the end of the input.
  std::optional<std::string> readReply(int width);

  // Writes the line end of a text still open (at the end of the run).
  void endOpenLine();

 private:
  RecordReader reader_;
  ByteSink& out_;
  bool lineOpen_ = false;
};

}  // namespace zevivad
