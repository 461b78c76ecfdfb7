// The native window on a display (the tests skip without one; CTest runs them
// under Xvfb): the page's bridge transport, where the view may go, smoke runs,
// printing, the native file choosers and the clipboard.
#include "shell/window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

#include "base/errors.h"
#include "shell/gtk_dialogs.h"
#include "shell/main_thread.h"
#include "shell/window_state.h"
#include "shell_test_support.h"

namespace trevna::shell {
namespace {

// Opens real GTK windows and checks how they treat pages, files and the clipboard. The window
// tests run a page through PageBridge::run, which blocks until the window is gone; a page sends
// its findings back through the bridge's report operation, and the test compares them afterwards.
// The chooser tests need no page: with_chooser puts the blocking dialog call on a worker thread
// and turns the main loop on the test's own thread until the call returns. GTEST_SKIP returns from
// the enclosing function, so REQUIRE_DISPLAY has to stand in the test body itself.
#define REQUIRE_DISPLAY() \
  if (!init_display()) GTEST_SKIP() << "no display"

// A stand-in bridge for one window: `echo(value, delay_ms)`, `fail(message)`,
// and `report(value)`, which keeps the value and then: for "start" and
// "saving" nothing more; for "close" asks the window to close as the user's
// close button does; for anything else destroys the window through the
// dialogs (from this worker thread, as quit does). A watchdog closes the
// window when it is still open after 30 s.
class PageBridge {
 public:
  // Both lambdas capture this, so the PageBridge must live as long as the window can call them.
  // The first turns the Json reply into text; the second keeps the dialogs that destroy_window is
  // called on later.
  Bridge bridge() {
    return {[this](std::string_view op, const Json& args) { return call(op, args).dump(); },
            [this](std::shared_ptr<app::Dialogs> dialogs) { dialogs_ = std::move(dialogs); }};
  }
  // Returns the status of run_window. The watchdog waits on a future instead of sleeping, so a
  // window that closes early does not leave the test waiting out the 30 s.
  int run(const WindowOptions& options) {
    std::promise<void> stop;
    auto stopped = stop.get_future();
    // The thread uses the local future by reference; that holds because it is joined before this
    // function returns.
    std::thread watchdog([this, &stopped] {
      if (stopped.wait_for(std::chrono::seconds(30)) == std::future_status::timeout && dialogs_)
        dialogs_->destroy_window();
    });
    const int status = run_window(bridge(), options);
    // Has to come before join: it wakes the watchdog, which would otherwise sit out its full wait.
    stop.set_value();
    watchdog.join();
    return status;
  }
  // Hands out a copy made under the lock, so the caller can compare it without holding the mutex.
  std::vector<Json> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  // Serves one operation. The returned Json is what the page's promise resolves to, and an
  // exception becomes the rejection whose message the page reads. args.at throws when an argument
  // is absent, so a call with too few arguments is rejected as well.
  Json call(std::string_view op, const Json& args) {
    if (op == "echo") {
      // Holds the thread that serves this call for the requested time, which lets a test make
      // later calls answer before earlier ones.
      std::this_thread::sleep_for(std::chrono::milliseconds(args.at(1).get<int>()));
      return {{"echo", args.at(0)}};
    }
    if (op == "fail") throw std::runtime_error(args.at(0).get<std::string>());
    if (op == "wait_pdf") {
      // Until the file holds a whole PDF (its end marker), 20 s at most.
      const std::filesystem::path file = args.at(0).get<std::string>();
      for (int i = 0; i < 200 && read_file(file).find("%%EOF") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Answers true even when the time ran out; the test notices an incomplete file when it reads
      // the PDF itself.
      return true;
    }
    if (op == "report") {
      const Json& value = args.at(0);
      {
        // The inner scope gives the mutex back before the window is closed or destroyed below, so
        // the lock is not held during those calls.
        std::lock_guard lock(mutex_);
        reports_.push_back(value);
      }
      if (value == "close") {
        // GTK may be used from the main thread only and this code runs on a worker, so the close
        // request is posted. The list returned by GTK belongs to the caller, the windows in it do
        // not; hence g_list_free and no unref.
        post_to_main([] {
          GList* windows = gtk_window_list_toplevels();
          for (GList* item = windows; item != nullptr; item = item->next)
            gtk_window_close(GTK_WINDOW(item->data));
          g_list_free(windows);
        });
      } else if (value != "start" && value != "saving") {
        dialogs_->destroy_window();
      }
      return true;
    }
    // The page sees the two parts joined by a colon, as in "未知操作: nope".
    throw InputError("未知操作", std::string(op));
  }

  // Guards reports_, which bridge calls append to while the test may ask for a copy.
  std::mutex mutex_;
  std::vector<Json> reports_;
  std::shared_ptr<app::Dialogs> dialogs_;
};

// A page folder with the real api.js and the given module script as app.js.
std::filesystem::path make_page(const TempDir& temp, const std::string& app_js,
                                const std::string& body = "") {
  // The page gets a folder of its own below the temporary one, so a test can put a file next to
  // web and have it count as outside.
  const auto root = temp.path() / "web";
  // The script is a module because the test scripts use import and await at the top level, which a
  // classic script does not allow.
  write_file(root / "index.html", "<!doctype html><meta charset=\"utf-8\"><body>" + body +
                                      "<script type=\"module\" src=\"app.js\"></script></body>");
  write_file(root / "js" / "api.js",
             read_file(std::filesystem::path(TREVNA_SOURCE_DIR) / "web" / "js" / "api.js"));
  write_file(root / "app.js", app_js);
  return root / "index.html";
}

// Promise.all keeps the order of the calls, so outcomes[i] belongs to call i however the replies
// arrive. The echo delays fall from 300 ms for call 0 to 50 ms for call 10, while calls 3, 7 and
// 11 fail without a delay. A reply matched to the wrong call would show up as a wrong number in
// its text.
TEST(Window, EveryOverlappingCallGetsItsOwnReply) {
  REQUIRE_DISPLAY();
  TempDir temp;
  // Later calls answer first; every fourth call fails; one names no operation.
  const auto page = make_page(temp, R"JS(
    import { call, transport } from './js/api.js';
    const calls = [];
    for (let i = 0; i < 12; i++) {
      calls.push(i % 4 === 3 ? call('fail', `失败 ${i}`) : call('echo', `值 ${i}`, (12 - i) * 25));
    }
    calls.push(call('nope'));
    const outcomes = await Promise.all(calls.map((p) => p.then(
      (value) => ({ ok: true, value }), (error) => ({ ok: false, value: error.message }))));
    await call('report', { transport, outcomes });
  )JS");
  PageBridge host;
  WindowOptions options;
  options.title = "Trevna";
  options.page = page;
  EXPECT_EQ(host.run(options), 0);

  const auto reports = host.reports();
  // An assertion and not an expectation, since reports[0] below would read past the end of an
  // empty vector.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["transport"], "window");
  const Json& outcomes = reports[0]["outcomes"];
  ASSERT_EQ(outcomes.size(), 13u);
  for (int i = 0; i < 12; ++i) {
    const Json expected = i % 4 == 3 ? Json{{"ok", false}, {"value", "失败 " + std::to_string(i)}}
                                     : Json{{"ok", true}, {"value", {{"echo", "值 " + std::to_string(i)}}}};
    EXPECT_EQ(outcomes[static_cast<size_t>(i)], expected) << i;
  }
  EXPECT_EQ(outcomes[12], (Json{{"ok", false}, {"value", "未知操作: nope"}}));
}

// The messages go out one after another, so a refusal that broke the bridge would spoil the
// entries after it. The picture is 400,011 base64 characters, about 300 kB; tooLarge is 25 ×
// 1,048,576 = 26,214,400 characters; deep is 40 nested arrays.
TEST(Window, MessagesTheShellCannotTakeAreAnsweredWithTheirRefusal) {
  REQUIRE_DISPLAY();
  TempDir temp;
  // A 300 kB picture as base64 crosses and comes back whole; the rest is refused with a code.
  const auto page = make_page(temp, R"JS(
    import { call } from './js/api.js';
    const picture = 'iVBORw0KGgo' + 'A'.repeat(400000);
    const deep = JSON.parse('['.repeat(40) + ']'.repeat(40));
    const sent = {
      picture: () => call('echo', picture, 0).then((r) => r.echo === picture),
      tooLarge: () => call('echo', 'A'.repeat(25 << 20), 0),
      byteList: () => call('echo', new Array(20000).fill(0), 0),
      deep: () => call('echo', deep, 0),
      loneSurrogate: () => call('echo', 'a\ud800', 0),
    };
    const outcomes = {};
    for (const [name, send] of Object.entries(sent)) {
      outcomes[name] = await send().then((value) => ({ ok: value }), (error) => ({ code: error.code || error.message }));
    }
    // A message posted past call(), without an id, gets no reply anyone waits for; the bridge still works.
    window.webkit.messageHandlers.trevna.postMessage('garbage');
    window.webkit.messageHandlers.trevna.postMessage({ id: 1 });
    outcomes.after = await call('echo', 'still', 0);
    await call('report', outcomes);
  )JS");
  PageBridge host;
  WindowOptions options;
  options.page = page;
  EXPECT_EQ(host.run(options), 0);
  const auto reports = host.reports();
  ASSERT_EQ(reports.size(), 1u);
  // The wrapper in the loop turns a success into ok and a refusal into its code. The last echo is
  // sent outside that loop, so after holds the plain echo reply.
  EXPECT_EQ(reports[0], (Json{{"picture", {{"ok", true}}},
                              {"tooLarge", {{"code", "request.too_large"}}},
                              {"byteList", {{"code", "request.json_limit"}}},
                              {"deep", {{"code", "request.json_limit"}}},
                              {"loneSurrogate", {{"code", "request.bad_json"}}},
                              {"after", {{"echo", "still"}}}}));
}

// Tries both ways out, a new window and a navigation. If the outside page ran, its 'escaped'
// report would appear in the list and destroy the window. If the navigation merely replaced the
// page, its timer would go with it and 'stayed' would be absent.
TEST(Window, ViewNeverLeavesThePageFolder) {
  REQUIRE_DISPLAY();
  TempDir temp;
  // A page outside the folder would get the bridge too; it must never load.
  write_file(temp.path() / "outside.html",
             "<!doctype html><script>window.trevna.call('report', 'escaped');</script>");
  const auto page = make_page(temp, R"JS(
    import { call } from './js/api.js';
    await call('report', 'start');
    window.open('../outside.html');
    location.href = '../outside.html';
    setTimeout(() => call('report', 'stayed'), 1500);
  )JS");
  PageBridge host;
  WindowOptions options;
  options.page = page;
  EXPECT_EQ(host.run(options), 0);
  EXPECT_EQ(host.reports(), (std::vector<Json>{"start", "stayed"}));
}

// Reporting 'close' posts a close request, upon which the window runs trevnaBeforeClose. The page
// therefore defines the hook before it reports. The order of the reports shows that the hook ran
// after the request.
TEST(Window, ClosingWaitsForThePagesCloseHook) {
  REQUIRE_DISPLAY();
  struct Case {
    const char* hook;
    std::vector<Json> reports;
  };
  const Case cases[] = {
      // The hook's own call completes before the window goes.
      {"async () => { await new Promise((r) => setTimeout(r, 300)); await call('report', 'saving'); return "
       "true; }",
       {"close", "saving"}},
      // A hook that never answers holds the window for one second only.
      {"() => new Promise(() => {})", {"close"}},
      // So does a hook that fails.
      {"async () => { throw new Error('x'); }", {"close"}},
  };
  for (const auto& c : cases) {
    TempDir temp;
    // The hook's source is pasted between two raw strings, inside the module, so that it can use
    // the imported call.
    const auto page = make_page(temp, std::string(R"JS(
      import { call } from './js/api.js';
      Object.defineProperty(window, 'trevnaBeforeClose', { value: )JS") +
                                          c.hook + R"JS( });
      await call('report', 'close');
    )JS");
    PageBridge host;
    WindowOptions options;
    options.page = page;
    // One second leaves room for the first hook, which waits 300 ms before it saves, and keeps the
    // hook that never answers from slowing the test.
    options.before_close_seconds = 1;
    EXPECT_EQ(host.run(options), 0) << c.hook;
    EXPECT_EQ(host.reports(), c.reports) << c.hook;
  }
}

// The page publishes its state in the body's data-state attribute, and of the states tried only
// "ready" ends with status 0. The screenshot is expected for the failing runs too, where it helps
// most.
TEST(Window, SmokeRunEndsWithThePagesStateAndAScreenshot) {
  REQUIRE_DISPLAY();
  struct Case {
    const char* state;
    int status;
  };
  for (const Case c : {Case{"ready", 0}, Case{"error", 1}, Case{"", 1}}) {
    TempDir temp;
    const auto page = make_page(
        temp, std::string("if ('") + c.state + "') document.body.dataset.state = '" + c.state + "';",
        "<h1>Trevna</h1>");
    PageBridge host;
    WindowOptions options;
    options.page = page;
    options.smoke = true;
    options.smoke_seconds = 2;
    options.screenshot = temp.path() / "window.png";
    EXPECT_EQ(host.run(options), c.status) << c.state;
    // Compares the eight bytes of the PNG signature, enough to tell that an image was written and
    // not an empty file.
    EXPECT_EQ(read_file(options.screenshot).substr(0, 8), "\x89PNG\r\n\x1a\n") << c.state;
  }
}

// Nothing creates the web folder, so the run has to end with status 1 instead of showing an empty
// window.
TEST(Window, MissingPageIsReported) {
  REQUIRE_DISPLAY();
  TempDir temp;
  PageBridge host;
  WindowOptions options;
  options.page = temp.path() / "web" / "index.html";
  EXPECT_EQ(host.run(options), 1);
}

// The report destroys the window, so the page first waits until the PDF is complete; otherwise the
// printing could be cut off halfway.
TEST(Window, PrintWritesTheWholeDocumentToThePdfFile) {
  REQUIRE_DISPLAY();
  TempDir temp;
  const auto pdf = temp.path() / "report.pdf";
  // Dumping the path as Json gives a quoted and escaped text that is also a valid JavaScript
  // string.
  const auto page = make_page(temp,
                              R"JS(
    import { call } from './js/api.js';
    window.print();
    await call('wait_pdf', )JS" + Json(pdf.string()).dump() +
                                  R"JS();
    await call('report', 'printed');
  )JS",
                              "<h1>封面 Cover</h1><h2 style=\"break-before: page\">损益表</h2>"
                              "<h2 style=\"break-before: page\">还本付息表</h2>");
  PageBridge host;
  WindowOptions options;
  options.page = page;
  options.print_to = pdf;
  EXPECT_EQ(host.run(options), 0);
  EXPECT_EQ(host.reports(), std::vector<Json>{"printed"});
  const std::string document = read_file(pdf);
  ASSERT_EQ(document.substr(0, 5), "%PDF-");
  // One page object per printed page: the cover and the two tables.
  const std::regex page_object("/Type\\s*/Page[^s]");
  // The [^s] in the pattern leaves out the /Pages node, which groups the pages and whose type
  // starts with the same letters.
  EXPECT_EQ(std::distance(std::sregex_iterator(document.begin(), document.end(), page_object),
                          std::sregex_iterator()),
            3);
}

// Runs `ask` on a worker thread while the main loop runs; `answer` gets the
// chooser it opens and responds to it.
template <class T>
T with_chooser(const std::function<T()>& ask, const std::function<void(GtkFileChooserDialog*)>& answer) {
  // ask blocks until the dialog is answered, and the dialog needs the main loop, so the two cannot
  // share a thread. launch::async forces the separate thread; a deferred call would not start
  // until get() and the loop below would wait for nothing.
  std::future<T> result = std::async(std::launch::async, ask);
  bool answered = false;
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
         g_get_monotonic_time() < deadline) {
    // FALSE means do not block when no event is pending, so the loop gets back to checking the
    // result and the deadline.
    g_main_context_iteration(nullptr, FALSE);
    // One answer is enough; from here on the loop only keeps turning so that the worker can finish
    // its call.
    if (answered) continue;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        answered = true;
        // Let the chooser load its folder, as it has by the time a person answers.
        const gint64 settled = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
        while (g_get_monotonic_time() < settled) g_main_context_iteration(nullptr, FALSE);
        answer(GTK_FILE_CHOOSER_DIALOG(item->data));
        // Leaves the walk at once, because the answer may have destroyed the dialog that this item
        // points to.
        break;
      }
    }
    g_list_free(windows);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Also rethrows on this thread what ask threw on the worker, which lets a test expect a refusal.
  return result.get();
}

// Gives the names in the chooser's own order. The list is the caller's to free, but the filters
// stay the chooser's, so they are not unreferenced.
std::vector<std::string> filter_names(GtkFileChooser* chooser) {
  std::vector<std::string> names;
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  for (GSList* item = filters; item != nullptr; item = item->next)
    names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
  g_slist_free(filters);
  return names;
}

// Gives the chooser tests a plain visible window as the dialogs' parent, without a page or a
// bridge. The tests and GtkDialogs share one WindowState, so a change made to it by a test is seen
// by the dialogs.
class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!init_display()) GTEST_SKIP() << "no display";
    state_->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_show(GTK_WIDGET(state_->window));
  }
  // Runs after a skip in SetUp as well, and after the test that destroys the window itself; in
  // that test the pointer is already null.
  void TearDown() override {
    if (state_->window != nullptr) gtk_widget_destroy(GTK_WIDGET(state_->window));
  }
  using Answer = std::optional<std::filesystem::path>;

  TempDir temp_;
  // Must be declared before dialogs_, which is built from it; members are initialised in the order
  // of their declaration.
  std::shared_ptr<WindowState> state_ = std::make_shared<WindowState>();
  GtkDialogs dialogs_{state_};
};

// The answer replaces the proposed name before accepting, so the result shows that the user's
// choice is returned and not the proposal.
TEST_F(ChooserTest, SaveProposesFolderAndNameAndAnswersTheChoice) {
  const std::vector<app::FileFilter> excel{{"Excel 工作簿 (*.xlsx)", {"*.xlsx"}}};
  const Answer chosen = with_chooser<Answer>(
      [&] { return dialogs_.save_file(temp_.path(), "Trevna_All_Tables.xlsx", excel); },
      [&](GtkFileChooserDialog* dialog) {
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        EXPECT_STREQ(name, "Trevna_All_Tables.xlsx");
        g_free(name);
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        // GTK may give null for the folder. Taking an empty text then makes the comparison fail
        // instead of building a path from a null pointer.
        EXPECT_EQ(std::filesystem::path(folder != nullptr ? folder : ""), temp_.path());
        g_free(folder);
        EXPECT_EQ(filter_names(chooser), std::vector<std::string>{"Excel 工作簿 (*.xlsx)"});
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), state_->window);
        gtk_file_chooser_set_current_name(chooser, "模型.xlsx");
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      });
  EXPECT_EQ(chosen, temp_.path() / "模型.xlsx");
}

TEST_F(ChooserTest, OpenOffersTheFiltersInOrder) {
  // The file has to exist, since a chooser in open mode selects among existing files.
  write_file(temp_.path() / "a.trevnamodel", "{}");
  const std::vector<app::FileFilter> filters{
      {"Trevna 项目文件 (*.trevnamodel;*.json)", {"*.trevnamodel", "*.json"}}, {"所有文件 (*.*)", {"*.*"}}};
  const Answer chosen = with_chooser<Answer>(
      [&] { return dialogs_.open_file(temp_.path(), filters); },
      [&](GtkFileChooserDialog* dialog) {
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
        EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
        EXPECT_EQ(filter_names(chooser),
                  (std::vector<std::string>{"Trevna 项目文件 (*.trevnamodel;*.json)", "所有文件 (*.*)"}));
        gtk_file_chooser_set_filename(chooser, (temp_.path() / "a.trevnamodel").c_str());
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      });
  EXPECT_EQ(chosen, temp_.path() / "a.trevnamodel");
}

// Covers two ways out of the dialog: its cancel response and its destruction without one. The
// waiting worker has to be released in both.
TEST_F(ChooserTest, CancelOrClosingAnswersNothing) {
  for (const bool close : {false, true}) {
    const Answer chosen = with_chooser<Answer>(
        [&] { return dialogs_.save_file(temp_.path() / "missing-folder", "a.trevnamodel", {}); },
        [&](GtkFileChooserDialog* dialog) {
          if (close)
            gtk_widget_destroy(GTK_WIDGET(dialog));
          else
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        });
    EXPECT_EQ(chosen, std::nullopt) << close;
  }
}

// Nothing turns the main loop here, so the call must refuse before it waits for the main thread;
// otherwise get() would not return. Setting the window to null also keeps TearDown from destroying
// it a second time.
TEST_F(ChooserTest, ClosedWindowRefuses) {
  gtk_widget_destroy(GTK_WIDGET(state_->window));
  state_->window = nullptr;
  state_->closed = true;
  EXPECT_THROW(std::async(std::launch::async, [&] { return dialogs_.open_file(temp_.path(), {}); }).get(),
               InputError);
}

TEST_F(ChooserTest, CopyPicturePutsItOnTheClipboardOrRefuses) {
  // Width and height differ, so an image with its sides swapped would be noticed.
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 12, 7);
  gdk_pixbuf_fill(image, 0x336699ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr));
  const std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(image);
  // Borrows with_chooser for its main loop alone: no chooser opens, so the answer is empty, and
  // true is returned because the template needs a value.
  const auto copy = [&](const std::string& bytes) {
    return with_chooser<bool>(
        [&] {
          dialogs_.copy_picture(bytes);
          return true;
        },
        [](GtkFileChooserDialog*) {});
  };
  EXPECT_TRUE(copy(png));
  GdkPixbuf* copied = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(copied), 12);
  EXPECT_EQ(gdk_pixbuf_get_height(copied), 7);
  // The clipboard call returns a reference that the caller owns.
  g_object_unref(copied);
  // A cut-off picture is refused and leaves the clipboard as it was.
  EXPECT_THROW(copy(png.substr(0, 40)), InputError);
  copied = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(copied), 12);
  g_object_unref(copied);
}

}  // namespace
}  // namespace trevna::shell
