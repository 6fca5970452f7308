// The I/O floor of a run of N speeds: write a scratch file of N records of
// nine 75-character lines, write a report of the same size as the program's,
// read the scratch file back three times. Same buffer size as the program,
// nothing edited or computed.
//
//   zevivad_io_floor N report-bytes

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kBuffer = 1 << 16;

void writeRepeated(const char* name, const std::string& unit, long long count, long long extraBytes) {
  int fd = open(name, O_RDWR | O_CREAT | O_TRUNC, 0644);
  static char buffer[kBuffer];
  std::size_t used = 0;
  auto put = [&](const char* data, std::size_t n) {
    while (n > 0) {
      std::size_t k = std::min(n, kBuffer - used);
      std::memcpy(buffer + used, data, k);
      used += k;
      data += k;
      n -= k;
      if (used == kBuffer) {
        if (write(fd, buffer, used) < 0) std::exit(1);
        used = 0;
      }
    }
  };
  for (long long i = 0; i < count; ++i) put(unit.data(), unit.size());
  std::string tail(static_cast<std::size_t>(extraBytes), ' ');
  put(tail.data(), tail.size());
  if (used > 0 && write(fd, buffer, used) < 0) std::exit(1);
  close(fd);
}

long long readAll(const char* name) {
  int fd = open(name, O_RDONLY);
  static char buffer[kBuffer];
  long long blanks = 0;
  for (;;) {
    ssize_t n = read(fd, buffer, kBuffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) blanks += buffer[i] == ' ';
  }
  close(fd);
  return blanks;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zevivad_io_floor speeds report-bytes\n");
    return 2;
  }
  const long long speeds = std::atoll(argv[1]);
  const long long reportBytes = std::atoll(argv[2]);
  std::string record;
  for (int line = 0; line < 9; ++line) record += std::string(75, line == 0 ? ' ' : '7') + "\r\n";
  writeRepeated("FLOOR.TMP", record, speeds, 0);
  long long blanks = 0;
  for (int pass = 0; pass < 3; ++pass) blanks += readAll("FLOOR.TMP");
  const std::string row = std::string(75, '5') + "\r\n";
  long long rows = reportBytes / static_cast<long long>(row.size());
  writeRepeated("FLOOR.PRT", row, rows, reportBytes - rows * static_cast<long long>(row.size()));
  return blanks == 42 ? 1 : 0;
}
