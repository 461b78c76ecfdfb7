// Reading input from outside the program within a byte cap: a file only when
// it is a regular file, a stream or a line never beyond the cap, whatever a
// device, a pipe or the file's own size claims.
#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <string>

namespace trevna::base {

struct BoundedRead {
  enum class Outcome {
    ok,           // `text` holds the whole input
    not_regular,  // a device, a pipe, a folder: never read
    too_large,    // more than the cap: `text` is empty
    failed,       // it could not be opened or read: `error` holds errno
  };
  Outcome outcome = Outcome::ok;
  std::string text;
  int error = 0;
  bool ok() const { return outcome == Outcome::ok; }
};

// Reads the whole of `path` when it is a regular file of at most `cap` bytes.
// A FIFO or device is refused without waiting for a writer or reading a byte.
BoundedRead read_regular_file(const std::filesystem::path& path, std::size_t cap);

// Reads `in` to its end, stopping once it holds more than `cap` bytes.
BoundedRead read_stream(std::istream& in, std::size_t cap);

// Reads the lines of a stream, each kept to at most `cap` bytes: the rest of
// a longer line is read and dropped, and the line marked too long. Reads the
// stream in blocks of its own, so it takes the stream over: read nothing else
// from it meanwhile.
class LineReader {
 public:
  LineReader(std::istream& in, std::size_t cap) : in_(in), cap_(cap) {}
  // The next line (without its "\n") into `line`; false at the end of the
  // input with nothing read, `bad()` then tells a failed read from the end.
  bool next(std::string& line, bool& too_long);
  bool bad() const { return in_.bad(); }

 private:
  bool fill();

  std::istream& in_;
  std::size_t cap_;
  std::string block_;
  std::size_t at_ = 0;
};

}  // namespace trevna::base
