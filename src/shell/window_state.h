// What the window, its dialogs and its bridge calls share.
#pragma once

#include <gtk/gtk.h>

#include <atomic>

namespace trevna::shell {

struct WindowState {
  GtkWindow* window = nullptr;      // main thread only; null once the window is gone
  std::atomic<bool> closed{false};  // set when the window is gone; readable anywhere
};

}  // namespace trevna::shell
