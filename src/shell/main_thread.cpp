/*
 * Hands a std::function to GLib's C callback as a heap copy, which the source's destroy notify
 * deletes, and wraps GTK's start-up check.
 */
#include "shell/main_thread.h"

#include <gtk/gtk.h>

#include <memory>

namespace trevna::shell {

void post_to_main(std::function<void()> work) {
  auto* job = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Removing the source makes the work run once and triggers the delete.
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool init_display() {
  return gtk_init_check(nullptr, nullptr) != FALSE;
}

}  // namespace trevna::shell
