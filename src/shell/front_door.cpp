/*
 * Reads the command line and starts one of two shells: the HTTP server for --serve, the native
 * window for no argument or --smoke. The first argument picks the mode and the rest must fit that
 * mode, otherwise a usage line goes to stderr and the exit status is 2. A project file name is not
 * understood here; run_shell_program opens it and removes it from the arguments first.
 */
#include "shell/front_door.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "shell/serve.h"
#include "shell/window.h"

namespace trevna::shell {

namespace {

constexpr std::string_view kUsage =
    "用法 / usage: trevna [FILE.trevnamodel | --serve [--port N] [--open] | --smoke [--screenshot FILE]]";

int usage(std::string_view problem) {
  std::cerr << problem << '\n' << kUsage << '\n';
  return 2;
}

// Takes plain decimal digits that fill the whole text: "8080" gives 8080, while "", "-1", "80a"
// and "65536" give nullopt. 0 passes and lets the system choose a free port.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

int run_front_door(const Bridge& bridge, const std::string& title, const std::filesystem::path& web_folder,
                   std::span<const std::string_view> arguments) {
  const std::string_view mode = arguments.empty() ? "" : arguments.front();
  if (mode == "--serve") {
    ServeOptions options;
    options.web_root = web_folder;
    for (size_t i = 1; i < arguments.size(); ++i) {
      // A --port at the end, with no value after it, fails the size test and is reported as an
      // unknown argument. When --port is repeated the last one counts.
      if (arguments[i] == "--open") {
        options.open_browser = true;
      } else if (arguments[i] == "--port" && i + 1 < arguments.size()) {
        const auto port = parse_port(arguments[++i]);
        if (!port)
          return usage("端口必须是 0 到 65535 之间的整数 / the port must be a whole number from 0 to 65535");
        options.port = *port;
      } else {
        return usage("无法识别的参数 / unknown argument: " + std::string(arguments[i]));
      }
    }
    return run_serve(bridge, options);
  }
  if (mode.empty() || mode == "--smoke") {
    WindowOptions options;
    options.title = title;
    options.page = web_folder / "index.html";
    options.smoke = mode == "--smoke";
    // Test runs print to a PDF file instead of the print dialog.
    if (const char* print_to = std::getenv("TREVNA_PRINT_TO"); print_to != nullptr && *print_to != '\0')
      options.print_to = std::filesystem::path(print_to);
    // And answer save dialogs with a folder of their own.
    if (const char* save_to = std::getenv("TREVNA_SAVE_TO"); save_to != nullptr && *save_to != '\0')
      options.save_to = std::filesystem::path(save_to);
    for (size_t i = 1; i < arguments.size(); ++i) {
      // --screenshot belongs to the smoke run; the plain window accepts no further arguments.
      if (options.smoke && arguments[i] == "--screenshot" && i + 1 < arguments.size()) {
        options.screenshot = std::filesystem::path(std::string(arguments[++i]));
      } else {
        return usage("无法识别的参数 / unknown argument: " + std::string(arguments[i]));
      }
    }
    return run_window(bridge, options);
  }
  return usage("无法识别的参数 / unknown argument: " + std::string(mode));
}

}  // namespace trevna::shell
