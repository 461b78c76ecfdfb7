// libFuzzer target: a project file or profile with any content is read back
// (opened as a project, listed and loaded as a profile, restored as the last
// session) without crashing, and what is accepted is a form-value object.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/api.h"
#include "app/files.h"
#include "base/errors.h"
#include "base/json_parse.h"

namespace {

std::filesystem::path folder() {
  static const std::filesystem::path path = [] {
    std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("trevna_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    setenv("XDG_DATA_HOME", p.c_str(), 1);
    setenv("HOME", p.c_str(), 1);
    return p;
  }();
  return path;
}

void write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void require_values(const trevna::Json& answer) {
  if (answer.value("ok", false) && !answer["values"].is_object()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  folder();
  static trevna::app::Api api(folder());
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path profiles = trevna::app::profile_dir();

  try {
    const trevna::Json parsed = trevna::base::parse_json(text);
    (void)parsed.dump();  // copying and dumping what was accepted stays within the stack
  } catch (const trevna::InputError&) {
  }
  require_values(api.open_project_text("fuzz.trevnamodel", text));

  write(profiles / "fuzz.json", text);
  const trevna::Json listed = api.profiles();
  if (!listed["items"].is_array()) std::abort();
  try {
    require_values(api.load_profile("fuzz"));
  } catch (const std::exception&) {
    // A profile that disappeared (set aside while listing) is a handled failure.
  }

  write(profiles / "_last_session.json", text);
  require_values(api.last_session());

  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(profiles, ignored))
    std::filesystem::remove(entry.path(), ignored);
  return 0;
}
