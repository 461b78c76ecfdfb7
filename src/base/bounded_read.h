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

// Reads one line of `in` (without its "\n") into `line`, keeping at most `cap`
// bytes: the rest of a longer line is read and dropped, and `too_long` set.
// False at the end of the input with nothing read.
bool read_line(std::istream& in, std::string& line, std::size_t cap, bool& too_long);

}  // namespace trevna::base
