// The native window: a WebKitGTK view of the page with the bridge injected as
// `window.trevna.call(op, ...args)`, which returns a Promise. The page posts
// {id, op, args}; the call runs on a worker thread, and its reply comes back
// by id on the main thread: the result, or a rejection with the failure's
// message. The view never leaves the page's folder. When the user closes the
// window, the page's `window.trevnaBeforeClose()` (when it defines one) runs
// first and the window waits for its promise, `before_close_seconds` at most.
#pragma once

#include <filesystem>
#include <string>

#include "shell/bridge.h"

namespace trevna::shell {

struct WindowOptions {
  std::string title;
  std::filesystem::path page;  // the page file; navigation stays inside its folder
  int width = 1460;
  int height = 940;
  int min_width = 1180;
  int min_height = 720;
  std::string background = "#eef2f6";
  int before_close_seconds = 5;
  // When set, the page's window.print() writes this PDF file without showing
  // the print dialog (test runs; the front door takes it from TREVNA_PRINT_TO).
  std::filesystem::path print_to;
  // When set, save dialogs answer with this folder and the suggested file
  // name without showing (test runs; the front door takes it from TREVNA_SAVE_TO).
  std::filesystem::path save_to;
  // Smoke run: ends once the page marks its body with data-state "ready"
  // (status 0) or "error" (status 1), or after `smoke_seconds` (status 1),
  // saving a PNG of the view to `screenshot` first when it is set.
  bool smoke = false;
  std::filesystem::path screenshot;
  int smoke_seconds = 30;
};

// Opens the display when needed, attaches the window's dialogs to the bridge,
// shows the window and runs until it is closed. Returns the exit status: 0,
// or 1 when there is no display or a smoke run failed. Must run on the
// process's main thread.
int run_window(const Bridge& bridge, const WindowOptions& options);

}  // namespace trevna::shell
