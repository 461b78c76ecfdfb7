// Reading outside input within a byte cap.
#include "base/bounded_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "support/files.h"
#include "support/temp_dir.h"

namespace trevna::base {
namespace {

using Outcome = BoundedRead::Outcome;
using trevna::testing::TempDir;
using trevna::testing::write_file;

// Only a regular file is read, and only up to the cap; a FIFO without a
// writer and a device are refused at once, without reading a byte.
TEST(BoundedRead, FilesAreReadOnlyWhenRegularAndWithinTheCap) {
  TempDir dir;
  write_file(dir.path() / "ten", "0123456789");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  struct Case {
    std::filesystem::path path;
    std::size_t cap;
    Outcome outcome;
  };
  const Case cases[] = {
      {dir.path() / "ten", 10, Outcome::ok},
      {dir.path() / "ten", 9, Outcome::too_large},
      {dir.path() / "fifo", 1 << 20, Outcome::not_regular},
      {"/dev/zero", 1 << 20, Outcome::not_regular},
      {dir.path(), 1 << 20, Outcome::not_regular},
      {dir.path() / "missing", 1 << 20, Outcome::failed},
  };
  for (const auto& c : cases) {
    const BoundedRead r = read_regular_file(c.path, c.cap);
    EXPECT_EQ(r.outcome, c.outcome) << c.path << " cap " << c.cap;
    EXPECT_EQ(r.text, c.outcome == Outcome::ok ? "0123456789" : "") << c.path;
  }
}

TEST(BoundedRead, StreamsAndLinesStopAtTheCap) {
  std::istringstream ten("0123456789");
  EXPECT_EQ(read_stream(ten, 10).text, "0123456789");
  std::istringstream eleven("0123456789a");
  EXPECT_EQ(read_stream(eleven, 10).outcome, Outcome::too_large);

  // A long line keeps its first `cap` bytes and is marked; the next line is whole.
  // Across the reader's blocks as well: a line of 100,000 bytes spans two.
  std::istringstream lines("abcdef\nxy\n\n" + std::string(100000, 'z') + "\nlast");
  LineReader reader(lines, 4);
  std::string line;
  bool too_long = true;
  std::vector<std::pair<std::string, bool>> read;
  while (reader.next(line, too_long)) read.emplace_back(line, too_long);
  EXPECT_EQ(read, (std::vector<std::pair<std::string, bool>>{
                      {"abcd", true}, {"xy", false}, {"", false}, {"zzzz", true}, {"last", false}}));
  EXPECT_FALSE(reader.bad());
}

}  // namespace
}  // namespace trevna::base
