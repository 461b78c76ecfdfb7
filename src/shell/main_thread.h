// The GTK main thread: every widget and web-view call happens there. Worker
// threads hand work over with post_to_main.
#pragma once

#include <atomic>
#include <functional>

namespace trevna::shell {

// Queues `work` to run on the thread that runs the default GLib main context.
// Safe from any thread; work queued after the main loop has ended never runs.
void post_to_main(std::function<void()> work);

// Opens the display once (GTK initialisation); false when there is none.
// Must be called on the thread that will run the window.
bool init_display();

}  // namespace trevna::shell
