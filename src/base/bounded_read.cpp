/*
 * Reads whole files, whole streams or single lines block by block, checking the size before each
 * append so that no text outgrows the cap. The whole-input readers give up on crossing it and
 * return a fresh refusal without the partial text, while the line reader cuts the line and carries
 * on. The line reader keeps its block and position between calls, so one block can serve many
 * lines and one line can span blocks.
 */
#include "base/bounded_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace trevna::base {

namespace {

BoundedRead refusal(BoundedRead::Outcome outcome, int error = 0) {
  BoundedRead r;
  r.outcome = outcome;
  r.error = error;
  return r;
}

}  // namespace

#ifndef _WIN32
BoundedRead read_regular_file(const std::filesystem::path& path, std::size_t cap) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; the
  // descriptor's own type decides, not a name that may change in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refusal(BoundedRead::Outcome::failed, errno);
  // Closes the descriptor on each return below. A refusal has already taken errno as its argument
  // by then, so close cannot overwrite it.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refusal(BoundedRead::Outcome::failed, errno);
  if (!S_ISREG(st.st_mode)) return refusal(BoundedRead::Outcome::not_regular);
  if (static_cast<unsigned long long>(st.st_size) > cap) return refusal(BoundedRead::Outcome::too_large);
  const int flags = ::fcntl(fd, F_GETFL);
  // Only the open had to be non-blocking; the reads below should wait for data.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  BoundedRead r;
  char buffer[16384];
  for (;;) {
    const ::ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return refusal(BoundedRead::Outcome::failed, errno);
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the cap as well.
    if (r.text.size() + static_cast<std::size_t>(n) > cap) return refusal(BoundedRead::Outcome::too_large);
    r.text.append(buffer, static_cast<std::size_t>(n));
  }
  return r;
}
#else
BoundedRead read_regular_file(const std::filesystem::path& path, std::size_t cap) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return refusal(BoundedRead::Outcome::failed, ec.value());
  if (!std::filesystem::is_regular_file(status)) return refusal(BoundedRead::Outcome::not_regular);
  std::ifstream in(path, std::ios::binary);
  if (!in) return refusal(BoundedRead::Outcome::failed, errno);
  return read_stream(in, cap);
}
#endif

BoundedRead read_stream(std::istream& in, std::size_t cap) {
  BoundedRead r;
  char buffer[16384];
  while (in) {
    in.read(buffer, sizeof buffer);
    // A short last block sets failbit along with eofbit but still delivers bytes, so they are
    // counted before the loop tests the stream again. For the same reason only bad() marks a
    // failure below.
    const auto n = static_cast<std::size_t>(in.gcount());
    if (r.text.size() + n > cap) return refusal(BoundedRead::Outcome::too_large);
    r.text.append(buffer, n);
  }
  if (in.bad()) return refusal(BoundedRead::Outcome::failed, errno);
  return r;
}

bool LineReader::fill() {
  block_.resize(1 << 16);
  in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
  block_.resize(static_cast<std::size_t>(in_.gcount()));
  at_ = 0;
  return !block_.empty();
}

bool LineReader::next(std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  bool any = false;
  for (;;) {
    // Input "a\nb" gives "a", then "b" although no newline ends it, then false; a final newline
    // adds no empty line.
    if (at_ == block_.size() && !fill()) return any;
    any = true;
    const char* start = block_.data() + at_;
    const std::size_t left = block_.size() - at_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', left));
    const std::size_t piece = newline ? static_cast<std::size_t>(newline - start) : left;
    // The line never exceeds the cap, so the subtraction cannot wrap. With a cap of 5 and 3 bytes
    // held, a piece of 4 adds 2 and marks the line, yet the position moves on by all 4.
    const std::size_t kept = std::min(piece, cap_ - line.size());
    line.append(start, kept);
    if (kept < piece) too_long = true;
    at_ += piece;
    if (newline) {
      ++at_;
      return true;
    }
  }
}

}  // namespace trevna::base
