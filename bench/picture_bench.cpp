// A chart picture from the window's page to the clipboard, without the
// clipboard: the message read within bounds (read_bridge_message) and the
// picture checked by copy_picture, for pictures of 8 kB (the size a byte list
// could carry), 46 kB (a real chart) and 400 kB (a large one). Before the
// base64 form the page sent a list of byte values, which the bounds refuse
// beyond 10,000 items; BM_PictureAsByteList measures that form where it fits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/api.h"
#include "app/dialogs.h"
#include "shell/bridge.h"

namespace {

class NoClipboard final : public trevna::app::Dialogs {
 public:
  std::optional<std::filesystem::path> save_file(const std::filesystem::path&, const std::string&,
                                                 const std::vector<trevna::app::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> open_file(const std::filesystem::path&,
                                                 const std::vector<trevna::app::FileFilter>&) override {
    return std::nullopt;
  }
  void destroy_window() override {}
  void copy_picture(const std::string&) override {}
};

trevna::app::Api& bridge() {
  static trevna::app::Api api = [] {
    ::setenv("XDG_DATA_HOME", (std::filesystem::temp_directory_path() / "trevna-picture-bench").c_str(), 1);
    return trevna::app::Api(std::filesystem::temp_directory_path() / "trevna-picture-bench-assets");
  }();
  static const bool attached = (api.set_dialogs(std::make_shared<NoClipboard>()), true);
  (void)attached;
  return api;
}

std::string picture(std::size_t size) {
  std::string png = "\x89PNG\r\n\x1a\n";
  for (std::size_t i = png.size(); i < size; ++i) png.push_back(static_cast<char>(i * 131 + (i >> 8)));
  return png;
}

std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    for (std::size_t i = 0; i < 3; ++i)
      group = group << 8 | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    for (std::size_t i = 0; i < 4; ++i) text.push_back(i <= n ? kAlphabet[group >> (18 - 6 * i) & 63] : '=');
  }
  return text;
}

void run(benchmark::State& state, const std::string& message) {
  auto& api = bridge();
  for (auto _ : state) {
    const trevna::shell::BridgeRequest request = trevna::shell::read_bridge_message(message);
    if (request.refusal) {
      state.SkipWithError(request.refusal->text.c_str());
      return;
    }
    std::string answer = api.call_text(request.op, request.args);
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void BM_PictureAsBase64(benchmark::State& state) {
  run(state, R"({"id":1,"op":"copy_picture","args":[")" +
                 base64(picture(static_cast<std::size_t>(state.range(0)) << 10)) + "\"]}");
}
BENCHMARK(BM_PictureAsBase64)->Arg(8)->Arg(46)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_PictureAsByteList(benchmark::State& state) {
  std::string list;
  for (const char byte : picture(static_cast<std::size_t>(state.range(0)) << 10)) {
    if (!list.empty()) list.push_back(',');
    list.append(std::to_string(static_cast<unsigned char>(byte)));
  }
  run(state, R"({"id":1,"op":"copy_picture","args":[[)" + list + "]]}");
}
BENCHMARK(BM_PictureAsByteList)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
