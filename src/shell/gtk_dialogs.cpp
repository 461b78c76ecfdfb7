/*
 * Lets worker threads use GTK dialogs, the clipboard and the window, though GTK itself is touched
 * on the main thread. Each request posts a closure to the main thread and waits on a future for
 * its answer. The state those closures need is shared or copied into them, because a caller may
 * give up on a closed window or a timeout while its closure is still queued. Blocking calls from
 * the main thread are refused; destroy_window does the work directly there.
 */
#include "shell/gtk_dialogs.h"

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "shell/main_thread.h"
#include "shell/window_state.h"

namespace trevna::shell {

namespace {

using Answer = std::optional<std::filesystem::path>;

// One request for a chooser, shared by the waiting worker and the dialog. The worker fills it in
// before posting it; afterwards `answered` and `answer` are changed on the main thread alone, so
// they need no lock.
struct Chooser {
  GtkFileChooserAction action;
  std::filesystem::path folder;
  std::string file_name;
  std::vector<app::FileFilter> filters;
  std::promise<Answer> answer;
  bool answered = false;

  // The first answer wins. A response is followed by the dialog's destruction, which answers too,
  // and setting a promise twice would throw.
  void give(Answer value) {
    if (answered) return;
    answered = true;
    answer.set_value(std::move(value));
  }
};

// For the methods that block until the main thread answers. A logic_error marks a mistake in the
// calling code, unlike the InputError used for conditions the user can meet.
void refuse_main_thread() {
  // Waiting here for the main thread would wait for ourselves.
  if (g_main_context_is_owner(g_main_context_default()))
    throw std::logic_error("file dialogs are called from a worker thread");
}

void add_filters(GtkFileChooser* chooser, const std::vector<app::FileFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.label.c_str());
    // "*.*" means every file, also those without a dot.
    for (const auto& pattern : filter.patterns)
      gtk_file_filter_add_pattern(gtk_filter, pattern == "*.*" ? "*" : pattern.c_str());
    // The chooser takes over the new filter's reference, so nothing is released here.
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

// Main thread: shows the chooser; its response (or its destruction) answers.
void show_chooser(GtkWindow* parent, std::shared_ptr<Chooser> request) {
  const bool save = request->action == GTK_FILE_CHOOSER_ACTION_SAVE;
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(save ? "保存文件" : "打开文件", parent, request->action, "取消",
                                  GTK_RESPONSE_CANCEL, save ? "保存" : "打开", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  // The folder may not exist; the chooser then stays where it starts.
  gtk_file_chooser_set_current_folder(chooser, request->folder.c_str());
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request->file_name.c_str());
  }
  add_filters(chooser, request->filters);

  // The dialog owns this heap-allocated reference and deletes it when it is finalized. That comes
  // after its "destroy" signal, so both handlers below can use `holder` as plain data.
  auto* holder = new std::shared_ptr<Chooser>(std::move(request));
  g_object_set_data_full(G_OBJECT(dialog), "trevna-chooser", holder,
                         [](gpointer data) { delete static_cast<std::shared_ptr<Chooser>*>(data); });
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                     auto& chooser_request = *static_cast<std::shared_ptr<Chooser>*>(data);
                     Answer answer;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       // GTK hands over a newly allocated string, hence the g_free. An accepted
                       // choice without a local path gives null and is answered like a cancel.
                       if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(self))) {
                         answer = std::filesystem::path(file);
                         g_free(file);
                       }
                     }
                     // Must come before the destroy call, whose handler would otherwise answer
                     // nullopt and lose the chosen file.
                     chooser_request->give(std::move(answer));
                     gtk_widget_destroy(GTK_WIDGET(self));
                   }),
                   holder);
  // Covers a dialog that goes away without a response, for instance together with its parent
  // window; without it the worker would keep waiting.
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     (*static_cast<std::shared_ptr<Chooser>*>(data))->give(std::nullopt);
                   }),
                   holder);
  gtk_widget_show(dialog);
}

Answer choose(const std::shared_ptr<WindowState>& state, std::shared_ptr<Chooser> request) {
  refuse_main_thread();
  if (state->closed) throw InputError("窗口", "窗口已关闭");
  auto answer = request->answer.get_future();
  // The window can close between the check above and this closure's turn, so it is checked again
  // on the main thread.
  post_to_main([state, request] {
    if (state->closed || state->window == nullptr) return request->give(std::nullopt);
    show_chooser(state->window, request);
  });
  // Waits in steps of 100 ms rather than indefinitely: work posted after the main loop has ended
  // does not run, and then `closed` is the only way out.
  while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (state->closed) throw InputError("窗口", "窗口已关闭");
  return answer.get();
}

}  // namespace

GtkDialogs::GtkDialogs(std::shared_ptr<WindowState> state) : state_(std::move(state)) {}

std::optional<std::filesystem::path> GtkDialogs::save_file(const std::filesystem::path& folder,
                                                           const std::string& file_name,
                                                           const std::vector<app::FileFilter>& filters) {
  auto request = std::make_shared<Chooser>();
  request->action = GTK_FILE_CHOOSER_ACTION_SAVE;
  request->folder = folder;
  request->file_name = file_name;
  request->filters = filters;
  return choose(state_, std::move(request));
}

std::optional<std::filesystem::path> GtkDialogs::open_file(const std::filesystem::path& folder,
                                                           const std::vector<app::FileFilter>& filters) {
  auto request = std::make_shared<Chooser>();
  request->action = GTK_FILE_CHOOSER_ACTION_OPEN;
  request->folder = folder;
  request->filters = filters;
  return choose(state_, std::move(request));
}

void GtkDialogs::destroy_window() {
  if (state_->closed) return;
  // On the main thread a posted closure could not run while this method waited for it, so the
  // window is destroyed at once.
  if (g_main_context_is_owner(g_main_context_default())) {
    if (state_->window != nullptr) gtk_widget_destroy(GTK_WIDGET(state_->window));
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  post_to_main([state = state_, done] {
    if (state->window != nullptr) gtk_widget_destroy(GTK_WIDGET(state->window));
    done->set_value();
  });
  // The result is ignored: after two seconds the caller goes on whether or not the window is gone.
  // The promise is shared so that a late closure still has something to set.
  finished.wait_for(std::chrono::seconds(2));
}

void GtkDialogs::copy_picture(const std::string& png) {
  refuse_main_thread();
  if (state_->closed) throw InputError("窗口", "窗口已关闭");
  // The main thread answers with an error message, empty when the picture is on the clipboard.
  auto done = std::make_shared<std::promise<std::string>>();
  auto answer = done->get_future();
  // The picture's bytes are copied into the closure, since the caller's string may be gone once
  // the five-second wait has run out.
  post_to_main([png, done] {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    GError* error = nullptr;
    const bool read =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error) &&
        gdk_pixbuf_loader_close(loader, &error);
    GdkPixbuf* picture = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (picture != nullptr) {
      gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), picture);
      done->set_value("");
    } else {
      // A loader has to be closed before its last reference is dropped.
      if (!read && error == nullptr) gdk_pixbuf_loader_close(loader, nullptr);
      // Any non-empty text means failure, so "PNG" stands in when GTK gives no error. The error's
      // message is copied into the promise before the error is freed.
      done->set_value(error != nullptr ? error->message : "PNG");
    }
    if (error != nullptr) g_error_free(error);
    // The loader owns the picture. The clipboard has taken its own reference by now, so releasing
    // the loader does not take the picture away.
    g_object_unref(loader);
  });
  if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    throw InputError("剪贴板", "剪贴板没有响应");
  if (const std::string failed = answer.get(); !failed.empty()) throw InputError("图片无效", failed);
}

}  // namespace trevna::shell
