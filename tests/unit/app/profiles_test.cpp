/*
 * Runs the app's Api against real files in temporary folders, covering named profiles, the
 * autosaved last session, project files and chart pictures. A fixture points the environment at a
 * fresh folder before the Api is built, and a derived fixture adds a home folder and scripted
 * dialogs. Tests usually check both sides of an operation: the JSON answer, and what is on disk
 * afterwards. Files are also planted by hand to stand for old, damaged or leftover ones, so the
 * file names and JSON keys used here must match what the Api reads and writes.
 */
#include <chrono>
#include <fstream>
#include <map>
#include <set>

#include "app/app_info.h"
#include "app/files.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

// A failed read is recorded with EXPECT, not ASSERT, because ASSERT cannot be used in a function
// that returns a value. The caller therefore goes on with whatever text was filled in.
std::string read_text(const std::filesystem::path& path) {
  std::string text;
  EXPECT_TRUE(read_file(path, text)) << path;
  return text;
}

// Each test gets its own, empty profile folder.
class Profiles : public ::testing::Test {
 protected:
  // The order of these members matters: they are initialised from top to bottom, so the folder
  // exists before its path goes into XDG_DATA_HOME, and the variable is set before the Api is
  // constructed.
  TempDir data;
  ScopedEnv env{{{"XDG_DATA_HOME", data.path().string()}}};
  Api api{TempDir().path()};
  // Must name the same folder the Api derives from XDG_DATA_HOME, since tests plant files here and
  // look for the Api's own files here.
  std::filesystem::path dir() const { return data.path() / "Trevna Financial Model" / "profiles"; }
};

TEST_F(Profiles, SaveTrimsTheNameAndKeepsItExactlyInTheFile) {
  const Json values = {{"cap_ac_mw", "100"}, {"project_name", "项目"}};
  // Two leading spaces and one trailing space are dropped, while the space inside the name stays.
  const Json saved = api.save_profile("  甲 方案 ", values);
  ASSERT_EQ(saved["ok"], true);
  EXPECT_EQ(saved["id"], "甲 方案");  // a name that can be a file name is its own id
  EXPECT_EQ(saved["item"]["name"], "甲 方案");
  const Json stored = Json::parse(read_text(dir() / "甲 方案.json"));
  EXPECT_EQ(stored["name"], "甲 方案");
  EXPECT_EQ(stored["version"], "3.7.8");
  EXPECT_EQ(stored["values"], values);
  EXPECT_EQ(stored["savedAt"], saved["item"]["savedAt"]);
  EXPECT_EQ(stored["savedAt"].get<std::string>().size(), 19u);  // YYYY-MM-DD HH:MM:SS
  // Pretty-printed with one space per level, Chinese unescaped.
  EXPECT_NE(read_text(dir() / "甲 方案.json").find("\n \"name\": \"甲 方案\""), std::string::npos);
  // A single space is empty once trimmed, so it gets the same refusal as the empty name below.
  EXPECT_EQ(api.save_profile(" ", values), (Json{{"ok", false},
                                                 {"error", "名称不能为空"},
                                                 {"code", "profile.name_empty"},
                                                 {"args", Json::object()}}));
  EXPECT_EQ(api.save_profile("", values)["error"], "名称不能为空");
}

// Saves 16 awkward names, then checks that each has its own id, is listed unchanged and loads its
// own values.
TEST_F(Profiles, DistinctNamesNeverShareAFileAndAreListedAsGiven) {
  // Names that once collapsed into one file, or hid from the list.
  const std::vector<std::string> names = {
      "A:B", "AB",  "A/B", ".",   "..",      "???", "?", "_x",
      "x",   "a~b", "ab",  "CON", "con.txt", "a.",  "a", std::string("日本") + "\\" + "語"};
  std::set<std::string> ids;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The index is stored as the value, so a later load shows whose file was really read: "A:B"
    // holds 0, "AB" holds 1.
    const Json saved = api.save_profile(names[i], {{"n", std::to_string(i)}});
    ASSERT_EQ(saved["ok"], true) << names[i] << saved.dump();
    const std::string id = saved["id"];
    // insert() reports false in second when the id is already in the set, which means two names
    // were given one file.
    EXPECT_TRUE(ids.insert(id).second) << names[i] << " shares " << id;
    // Files beginning with "_" are left out of the list, so a name such as "_x" needs an id that
    // starts differently or the user could not find it again.
    EXPECT_FALSE(id.starts_with("_") || id.starts_with(".")) << id;
  }
  std::map<std::string, std::string> listed;
  const Json answer = api.profiles();
  for (const Json& item : answer["items"]) listed[item["name"]] = item["id"];
  // Keyed by name, the map would be smaller than 16 if a name were missing, or if two were listed
  // alike.
  ASSERT_EQ(listed.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(listed.count(names[i])) << names[i];
    EXPECT_EQ(api.load_profile(listed[names[i]])["values"], (Json{{"n", std::to_string(i)}})) << names[i];
  }
  // None of the names may end up in the file that belongs to the autosave.
  EXPECT_FALSE(std::filesystem::exists(dir() / "_last_session.json"));
}

TEST_F(Profiles, ReservedOrUnusableNamesAreRefused) {
  // Each row gives a name with the exact answer expected. The reserved name is caught in other
  // letter case and with ".json" added. The explicit length 3 keeps the zero byte inside "a\0b",
  // which would otherwise end the string after "a". The row of 151 letters is one byte over the
  // limit of 150.
  const struct {
    std::string name;
    std::string error;
    std::string code;
    Json args;
  } cases[] = {
      {"_last_session",
       "名称“_last_session”为保留名称，请换一个",
       "profile.name_reserved",
       {{"name", "_last_session"}}},
      {"_LAST_SESSION.json",
       "名称“_LAST_SESSION.json”为保留名称，请换一个",
       "profile.name_reserved",
       {{"name", "_LAST_SESSION.json"}}},
      {std::string("a\0b", 3), "名称不能包含控制字符", "profile.name_control", Json::object()},
      {"a\nb", "名称不能包含控制字符", "profile.name_control", Json::object()},
      {std::string(151, 'x'), "名称过长：最多 150 字节", "profile.name_too_long", {{"max", 150}}},
  };
  // Written before the refused saves, so that a reserved name slipping through would replace
  // "kept" and be noticed below.
  api.autosave({{"kept", "1"}});
  for (const auto& c : cases)
    EXPECT_EQ(api.save_profile(c.name, {{"a", "1"}}),
              (Json{{"ok", false}, {"error", c.error}, {"code", c.code}, {"args", c.args}}))
        << c.name;
  EXPECT_EQ(api.last_session()["values"], (Json{{"kept", "1"}}));
  // Shows two things at once: the refused saves left no profile behind, and the autosave is not
  // listed as one.
  EXPECT_EQ(api.profiles()["items"], Json::array());
}

TEST_F(Profiles, OverwritingAsksFirstAndOldFilesStayReadable) {
  ASSERT_EQ(api.save_profile("甲", {{"a", "1"}})["ok"], true);
  // With false as the third argument an existing name is not replaced. The answer carries "exists"
  // and the id beside the error, so a caller can tell this case from other refusals.
  EXPECT_EQ(api.save_profile("甲", {{"a", "2"}}, false), (Json{{"ok", false},
                                                               {"exists", true},
                                                               {"id", "甲"},
                                                               {"error", "方案“甲”已存在"},
                                                               {"code", "profile.exists"},
                                                               {"args", {{"name", "甲"}}}}));
  // The refused save must not have touched the stored values.
  EXPECT_EQ(api.load_profile("甲")["values"], (Json{{"a", "1"}}));
  EXPECT_EQ(api.save_profile("甲", {{"a", "2"}}, true)["ok"], true);
  EXPECT_EQ(api.load_profile("甲")["values"], (Json{{"a", "2"}}));

  // A profile saved under the old naming ("A:B" stored as "AB.json") is listed
  // and loads, and saving the name "AB" does not replace it.
  write_file(dir() / "AB.json", R"({"name":"A:B","savedAt":"2020-01-01 00:00:00","values":{"old":"1"}})");
  // Succeeds although overwriting is off and AB.json exists, because that file holds the name
  // "A:B". Whether a profile exists is decided by the name inside the file, so the new one gets
  // another id and the old file keeps "AB".
  const Json saved = api.save_profile("AB", {{"new", "1"}}, false);
  ASSERT_EQ(saved["ok"], true) << saved.dump();
  EXPECT_NE(saved["id"], "AB");
  EXPECT_EQ(api.load_profile("AB"), (Json{{"ok", true}, {"name", "A:B"}, {"values", {{"old", "1"}}}}));
}

TEST_F(Profiles, ListNewestFirstSkippingHiddenAndBrokenFiles) {
  api.save_profile("甲", {{"a", "1"}});
  // Without the third argument a second save replaces the first, so one entry is listed and the
  // load at the end gives "2".
  api.save_profile("甲", {{"a", "2"}});
  write_file(dir() / "old.json", R"({"name":"旧","savedAt":"2020-01-01 00:00:00","values":{}})");
  // Has no "name", so the list falls back to the id. Its date of 2030 puts it ahead of the profile
  // saved just now, as 2020 puts old.json behind it.
  write_file(dir() / "noname.json", R"({"savedAt":"2030-01-01 00:00:00"})");
  write_file(dir() / "broken.json", "{not json");
  write_file(dir() / "list.json", "[1,2]");
  write_file(dir() / "_hidden.json", R"({"name":"藏"})");
  write_file(dir() / "notes.txt", "x");
  api.autosave({{"a", "3"}});
  const Json items = api.profiles()["items"];
  // Three entries remain: noname, 甲 and old. Invalid JSON, a top-level array, the "_" files and
  // the .txt file are all skipped.
  ASSERT_EQ(items.size(), 3u) << items.dump();
  EXPECT_EQ(items[0], (Json{{"id", "noname"}, {"name", "noname"}, {"savedAt", "2030-01-01 00:00:00"}}));
  EXPECT_EQ(items[1]["id"], "甲");
  EXPECT_EQ(items[2]["name"], "旧");
  EXPECT_EQ(api.load_profile("甲"), (Json{{"ok", true}, {"name", "甲"}, {"values", {{"a", "2"}}}}));
}

TEST_F(Profiles, IdsWithPathStepsNameNothing) {
  // Placed one level above the profile folder, exactly where the id "../secret" would lead if it
  // were simply joined to the folder and given ".json".
  write_file(data.path() / "Trevna Financial Model" / "secret.json", R"({"name":"s","values":{"k":"v"}})");
  // Covers both kinds of slash, the bare parent step and a drive prefix, whatever the platform the
  // test runs on.
  for (std::string_view id : {"../secret", "..\\secret", "..", "a/b", "C:x"}) {
    EXPECT_EQ(
        api.load_profile(id),
        (Json{
            {"ok", false}, {"error", "记录不存在"}, {"code", "profile.not_found"}, {"args", Json::object()}}))
        << id;
    // Deleting an id that names nothing still answers ok, so the answer alone does not prove that
    // a file was removed. The existence check after the loop does that for the planted file.
    EXPECT_EQ(api.delete_profile(id), (Json{{"ok", true}})) << id;
  }
  EXPECT_TRUE(std::filesystem::exists(data.path() / "Trevna Financial Model" / "secret.json"));
  EXPECT_EQ(api.load_profile("nobody")["error"], "记录不存在");
  EXPECT_EQ(api.delete_profile("nobody"), (Json{{"ok", true}}));

  // Null values are accepted, and come back as an empty object, so the reader of a profile gets an
  // object here too.
  api.save_profile("乙", Json());
  EXPECT_EQ(api.load_profile("乙")["values"], Json::object());
  EXPECT_EQ(api.delete_profile("乙"), (Json{{"ok", true}}));
  EXPECT_FALSE(std::filesystem::exists(dir() / "乙.json"));
}

TEST_F(Profiles, DamagedFilesAreSetAsideAndSaid) {
  write_file(dir() / "坏.json", "{");
  EXPECT_EQ(api.load_profile("坏")["ok"], false);
  // 100,000 nested arrays, far past the 32 levels named in the message below. The text is balanced
  // JSON, so it is refused for its depth and not for its syntax.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  write_file(dir() / "深.json", R"({"name":"深","values":)" + deep + "}");
  write_file(dir() / "值.json", R"({"name":"值","values":"abc"})");
  EXPECT_EQ(api.load_profile("值")["error"], "方案文件已损坏：values 不是 JSON 对象");
  // The three planted files are split here: 值.json parses and has a name, so it is listed although
  // loading it fails, while 坏.json and 深.json are counted as damaged.
  const Json listed = api.profiles();
  EXPECT_EQ(listed["items"].size(), 1u);  // "值" is readable, its values are not
  ASSERT_EQ(listed["damaged"].size(), 2u) << listed.dump();
  // A damaged file no longer stands under its own name; the list reports the new name, which ends
  // in ".damaged".
  EXPECT_FALSE(std::filesystem::exists(dir() / "深.json"));
  EXPECT_TRUE(listed["damaged"][0].get<std::string>().ends_with(".damaged"));

  // A nested autosave no longer brings the program down at every start: it
  // is set aside once, and the next start is clean.
  write_file(dir() / "_last_session.json", R"({"values":)" + deep + "}");
  // This first call moves the bad file away and says where it went. The second call below finds no
  // session and gives the plain answer, without "damaged".
  const Json session = api.last_session();
  EXPECT_EQ(session["ok"], false);
  EXPECT_EQ(session["damaged"], true);
  EXPECT_EQ(session["error"], "上次的表单记录已损坏，已从默认值开始：JSON 嵌套超过 32 层");
  EXPECT_TRUE(std::filesystem::exists(path_of(session["setAside"].get<std::string>())));
  EXPECT_EQ(api.last_session(), (Json{{"ok", false}}));
}

TEST_F(Profiles, StaleTemporariesOfKilledSavesAreRemovedAtStart) {
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // Names a killed save can leave behind: the target file's name, two numbers and ".tmp", or a
  // dot, the workbook's name and a suffix of six characters.
  const std::vector<std::string> stale = {"甲.json.123.0.tmp", "_last_session.json.9.12.tmp",
                                          ".book.xlsx.a1B2c3"};
  // Near misses that are just as old but must survive: "note.tmp" and "a.1.tmp" lack the ".json"
  // and number parts, and ".book.xlsx" lacks the suffix.
  const std::vector<std::string> kept = {"甲.json", "note.tmp", "a.1.tmp", ".book.xlsx"};
  for (const auto& name : stale) write_file(dir() / name, "x");
  for (const auto& name : kept) write_file(dir() / name, "x");
  write_file(dir() / "乙.json.5.0.tmp", "x");  // a save in progress right now
  // Backdating has to follow the writing, because writing a file sets its time to now.
  // 乙.json.5.0.tmp is left out on purpose: its name matches, so its age alone protects it.
  for (const auto& name : stale) std::filesystem::last_write_time(dir() / name, old);
  for (const auto& name : kept) std::filesystem::last_write_time(dir() / name, old);
  // The clean-up happens while an Api is constructed. The fixture's own Api was built before these
  // files existed, so a second one is needed, and it finds the same folder because XDG_DATA_HOME
  // is still set.
  Api restarted{TempDir().path()};
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(dir() / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir() / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(dir() / "乙.json.5.0.tmp"));
}

TEST_F(Profiles, LastSessionRoundTripOnOneLine) {
  // Having no session yet is not damage: the answer is ok false, with no error text.
  EXPECT_EQ(api.last_session(), (Json{{"ok", false}}));
  EXPECT_EQ(api.autosave({{"cap_ac_mw", "88"}}), (Json{{"ok", true}}));
  const std::string text = read_text(dir() / "_last_session.json");
  // Unlike a profile, which is indented over several lines, the autosave is written compactly.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  const Json session = api.last_session();
  EXPECT_EQ(session["ok"], true);
  EXPECT_EQ(session["values"], (Json{{"cap_ac_mw", "88"}}));
  // Index 10 is the character right after the ten of YYYY-MM-DD. The session has a "T" there,
  // where a profile's time has a space.
  EXPECT_EQ(session["savedAt"].get<std::string>()[10], 'T');
  write_file(dir() / "_last_session.json", "{oops");
  EXPECT_EQ(api.last_session()["damaged"], true);
}

TEST_F(Profiles, AutosaveFailureIsAnsweredWithTheMessage) {
  // Puts a folder that is not empty where the autosave file belongs, so a file can neither be
  // written there nor renamed over it.
  std::filesystem::create_directories(dir() / "_last_session.json" / "blocked");
  const Json answer = api.autosave({{"a", "1"}});
  EXPECT_EQ(answer["ok"], false);
  EXPECT_TRUE(answer["error"].get<std::string>().starts_with("无法写入文件：")) << answer.dump();
}

// Adds a home folder and dialogs that answer from fields the test sets: a chosen path, no path for
// a cancel, or a refusal text. The base class, and with it the Api, is constructed before HOME is
// changed, so the tests that expect the Desktop folder rely on HOME being looked up later, when a
// dialog opens. The shared pointer lets a test go on scripting and inspecting the dialogs after
// handing them to the Api.
class ProjectFiles : public Profiles {
 protected:
  TempDir home;
  ScopedEnv home_env{{{"HOME", home.path().string()}}};
  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
  void SetUp() override { api.set_dialogs(dialogs); }
};

TEST_F(ProjectFiles, SaveAsAddsTheExtensionThenSaveOverwrites) {
  // Nothing has been opened or saved yet, so there is no path to write to. The code tells the
  // caller to go through save_to_file, which asks for one.
  EXPECT_EQ(api.save_current({{"a", "1"}}), (Json{{"ok", false},
                                                  {"error", "还没有命名文件，请先「另存为」"},
                                                  {"code", "needs_save_as"},
                                                  {"args", Json::object()}}));
  dialogs->chosen = home.path() / "项目甲";
  const Json saved = api.save_to_file({{"a", "1"}});
  const auto file = home.path() / "项目甲.trevnamodel";
  EXPECT_EQ(saved, (Json{{"ok", true}, {"path", path_text(file)}, {"name", "项目甲.trevnamodel"}}));
  EXPECT_EQ(dialogs->folder, home.path() / "Desktop");
  EXPECT_EQ(dialogs->suggested, "Trevna 测算项目.trevnamodel");
  const Json stored = Json::parse(read_text(file));
  std::vector<std::string> keys;
  // Walks the keys to check their order in the file. Sorted by name they would be app, savedAt,
  // values, version, so this fails if the order of writing is lost.
  for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "version", "savedAt", "values"}));
  EXPECT_EQ(stored["app"], api.app_name());
  EXPECT_EQ(api.current_file(),
            (Json{{"ok", true}, {"path", path_text(file)}, {"name", "项目甲.trevnamodel"}}));

  // Goes to the path that save_to_file made current, and replaces the whole record with a new
  // savedAt.
  const Json again = api.save_current({{"a", "2"}});
  EXPECT_EQ(again["ok"], true);
  EXPECT_EQ(again["path"], path_text(file));
  EXPECT_EQ(Json::parse(read_text(file))["values"], (Json{{"a", "2"}}));
  EXPECT_EQ(Json::parse(read_text(file))["savedAt"], again["savedAt"]);

  // A read-only project stays read-only when it is saved over; a save of a
  // record too large to open again is refused and the file kept as it was.
  using std::filesystem::perms;
  // Takes away the owner's write permission. The save below must still succeed and leave exactly
  // these permissions on the file.
  std::filesystem::permissions(file, perms::owner_read | perms::group_read);
  ASSERT_EQ(api.save_current({{"a", "3"}})["ok"], true);
  EXPECT_EQ(std::filesystem::status(file).permissions() & perms::all, perms::owner_read | perms::group_read);
  const std::string before = read_text(file);
  // 300 << 10 is 307,200 bytes, above the 256 KB (262,144 bytes) that opening a file allows. The
  // outer code says that writing failed, and the nested reason says why.
  const Json large = api.save_current({{"a", std::string(300 << 10, 'x')}});
  EXPECT_EQ(large["code"], "project.write_failed");
  EXPECT_EQ(large["args"]["reason"]["code"], "file.save_unreadable");
  EXPECT_EQ(read_text(file), before);
  std::filesystem::permissions(file, perms::owner_read | perms::owner_write);

  // The chosen name already has the extension, so it must not be added a second time.
  dialogs->chosen = home.path() / "乙.trevnamodel";
  EXPECT_EQ(api.save_to_file({})["name"], "乙.trevnamodel");
  EXPECT_TRUE(std::filesystem::exists(home.path() / "乙.trevnamodel"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / "乙.trevnamodel.trevnamodel"));
}

TEST_F(ProjectFiles, CancelRefusalAndWriteFailureKeepTheCurrentFile) {
  // An empty choice stands for a closed dialog. It is answered with "cancelled" and no error,
  // unlike the refusal below, where the dialog could not be shown at all.
  dialogs->chosen.reset();
  EXPECT_EQ(api.save_to_file({}), (Json{{"ok", false}, {"cancelled", true}}));
  EXPECT_EQ(api.open_file(), (Json{{"ok", false}, {"cancelled", true}}));
  dialogs->refusal = "无法显示";
  EXPECT_EQ(api.save_to_file({}), (Json{{"ok", false},
                                        {"error", "保存对话框失败：无法显示"},
                                        {"code", "dialog.save_failed"},
                                        {"args", {{"reason", "无法显示"}}}}));
  EXPECT_EQ(api.open_file(), (Json{{"ok", false},
                                   {"error", "打开对话框失败：无法显示"},
                                   {"code", "dialog.open_failed"},
                                   {"args", {{"reason", "无法显示"}}}}));
  // The refusal has to be cleared, or the save below would fail at the dialog and never reach the
  // write.
  dialogs->refusal.reset();
  dialogs->chosen = home.path() / "no-such-folder" / "x";
  const Json failed = api.save_to_file({});
  EXPECT_EQ(failed["ok"], false);
  EXPECT_TRUE(failed["error"].get<std::string>().starts_with("写入失败：")) << failed.dump();
  // The chosen path must not become current when the write to it failed.
  EXPECT_TRUE(api.current_file()["path"].is_null());
}

TEST_F(ProjectFiles, ChartPicturesAreWrittenWhereTheUserChoosesAndOnlyAsPng) {
  // The eight signature bytes of a PNG, then 0, 1 and 255, which show that a zero byte and the
  // highest byte value pass through unchanged.
  const Json png = Json::array({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 1, 255});
  dialogs->chosen = home.path() / "累计净现金流";
  const Json saved = api.call("save_picture", Json::array({"../累计净现金流.png", png}));
  const auto file = home.path() / "累计净现金流.png";
  EXPECT_EQ(saved, (Json{{"ok", true}, {"path", path_text(file)}, {"name", "累计净现金流.png"}}));
  EXPECT_EQ(dialogs->suggested, "累计净现金流.png");  // the name only, no folder
  EXPECT_EQ(dialogs->folder, home.path() / "Desktop");
  // The length 11 is given because the text contains a zero byte: 8 signature bytes plus 3.
  EXPECT_EQ(read_text(file), std::string("\x89PNG\r\n\x1a\n\x00\x01\xff", 11));

  dialogs->chosen.reset();
  EXPECT_EQ(api.save_picture("a", png), (Json{{"ok", false}, {"cancelled", true}}));
  // Not a PNG, not bytes, nothing at all: refused before any dialog.
  dialogs->chosen = home.path() / "bad.png";
  // In turn: the wrong signature, a number above 255, a negative number, an element that is text,
  // an empty array, and a string, which is taken as base64 and not as hex.
  for (const Json& bad : {Json::array({'G', 'I', 'F', '8'}), Json::array({0x89, 256}), Json::array({-1}),
                          Json::array({"x"}), Json::array(), Json("89504e47")}) {
    EXPECT_THROW(api.save_picture("bad", bad), InputError) << bad.dump();
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / "bad.png"));
}

TEST_F(ProjectFiles, ChartPicturesAlsoArriveAsBase64Text) {
  // "\x89PNG\r\n\x1a\n" then 00 01 ff, as the page's window sends it.
  dialogs->chosen = home.path() / "图.png";
  // Sixteen base64 characters with one "=" stand for 11 bytes, the same ones the test above sends
  // as numbers.
  EXPECT_EQ(api.call("save_picture", Json::array({"图", "iVBORw0KGgoAAf8="}))["ok"], true);
  EXPECT_EQ(read_text(home.path() / "图.png"), std::string("\x89PNG\r\n\x1a\n\x00\x01\xff", 11));
  // Text that is not base64, not a PNG, or empty: refused with the picture's message, nothing written.
  dialogs->chosen = home.path() / "bad.png";
  // Pairs each text with its error code. Text that cannot be decoded and empty text are
  // "picture.invalid"; text that decodes to something else is "picture.not_png".
  const std::pair<std::string, std::string_view> bad[] = {
      {"iVBORw0KGgoAAf8", "picture.invalid"},    // cut short
      {"iVBORw0K GgoAAf8=", "picture.invalid"},  // white space
      {"", "picture.invalid"},
      {"R0lGODlh", "picture.not_png"},  // "GIF89a"
  };
  for (const auto& [text, code] : bad) {
    // Uses try and catch because EXPECT_THROW would not give access to the code. The ADD_FAILURE
    // line is reached when nothing was thrown.
    try {
      api.save_picture("bad", text);
      ADD_FAILURE() << text;
    } catch (const InputError& e) {
      EXPECT_EQ(e.code(), code) << text;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / "bad.png"));
}

TEST_F(ProjectFiles, OpenAcceptsAnyObjectWithValues) {
  const auto good = home.path() / "a.json";
  // The smallest file that opens: "app", "version" and "savedAt" may all be missing, and savedAt
  // is then answered as empty text.
  write_file(good, R"({"values":{"k":"v"}})");
  dialogs->chosen = good;
  EXPECT_EQ(api.open_file(), (Json{{"ok", true},
                                   {"path", path_text(good)},
                                   {"name", "a.json"},
                                   {"values", {{"k", "v"}}},
                                   {"savedAt", ""}}));
  ASSERT_EQ(dialogs->filters.size(), 2u);
  EXPECT_EQ(dialogs->filters[0].label, "Trevna 项目文件 (*.trevnamodel;*.json)");
  EXPECT_EQ(dialogs->filters[0].patterns, (std::vector<std::string>{"*.trevnamodel", "*.json"}));
  EXPECT_EQ(dialogs->filters[1].label, "所有文件 (*.*)");

  write_file(home.path() / "b.json", R"({"app":"x"})");
  dialogs->chosen = home.path() / "b.json";
  EXPECT_EQ(api.open_file(), (Json{{"ok", false},
                                   {"error", "不是本模型的项目文件"},
                                   {"code", "project.not_project"},
                                   {"args", Json::object()}}));
  write_file(home.path() / "c.json", "{");
  dialogs->chosen = home.path() / "c.json";
  EXPECT_TRUE(api.open_file()["error"].get<std::string>().starts_with("读取失败："));
  write_file(home.path() / "d.json", R"({"values":"abc"})");
  dialogs->chosen = home.path() / "d.json";
  EXPECT_EQ(api.open_file(), (Json{{"ok", false},
                                   {"error", "不是本模型的项目文件"},
                                   {"code", "project.not_project"},
                                   {"args", Json::object()}}));
  // After three failed opens the first file is still current, so a later save_current would not
  // write into a file that was refused.
  EXPECT_EQ(api.current_file()["path"], path_text(good));
}

TEST_F(ProjectFiles, ProjectOpenedAtStartGivesThePageItsValuesUntilAnotherFileIsCurrent) {
  const auto start = home.path() / "甲.trevnamodel";
  write_file(start, R"({"savedAt":"2026-01-02 03:04:05","values":{"cap_ac_mw":"80"}})");
  // A start file that cannot be opened leaves nothing current, as if none had been given.
  EXPECT_EQ(api.open_project(home.path() / "missing.trevnamodel", true)["ok"], false);
  EXPECT_TRUE(api.current_file()["path"].is_null());

  ASSERT_EQ(api.open_project(start, true)["ok"], true);
  // After a start with a project, current_file also carries the values and savedAt, so the page
  // can fill its form without a dialog.
  EXPECT_EQ(api.current_file(), (Json{{"ok", true},
                                      {"path", path_text(start)},
                                      {"name", "甲.trevnamodel"},
                                      {"values", {{"cap_ac_mw", "80"}}},
                                      {"savedAt", "2026-01-02 03:04:05"}}));
  // Saving under another name makes that file current, without the start values.
  dialogs->chosen = home.path() / "乙";
  ASSERT_EQ(api.save_to_file({{"a", "1"}})["ok"], true);
  // If the start values stayed, a page asking again would get those of 甲 for the file 乙.
  EXPECT_FALSE(api.current_file().contains("values"));
}

TEST_F(ProjectFiles, BrowserOpenAndDownloadUseTheSameChecksAndTheProjectName) {
  // The name has outer spaces and a colon, and becomes "风场 一期" as a file name. The stored values
  // keep it as typed, which the comparison after reopening checks.
  const Json values = {{"project_name", " 风场: 一期 "}, {"decision_edits", {{"t|r|price", "1.5"}}}};
  const Json download = api.project_download(values);
  ASSERT_EQ(download["ok"], true);
  EXPECT_EQ(download["name"], "风场 一期.trevnamodel");
  const Json opened = api.open_project_text("x.trevnamodel", download["text"].get<std::string>());
  EXPECT_EQ(opened["ok"], true);
  EXPECT_EQ(opened["values"], values);  // the decision table's edits come back too
  EXPECT_EQ(opened["name"], "x.trevnamodel");
  // Nothing usable is left of "../" as a file name, so the default name is used.
  EXPECT_EQ(api.project_download({{"project_name", "../"}})["name"], "Trevna 测算项目.trevnamodel");

  // Each error is compared as a beginning, so the row for "{" can leave the parser's own wording
  // open. The last row is one byte over the limit and all spaces: it must be refused for its size,
  // before its content is judged.
  const struct {
    std::string text;
    std::string error;
  } refused[] = {
      {R"({"values":"abc"})", "不是本模型的项目文件"},
      {R"({"app":"x"})", "不是本模型的项目文件"},
      {"[1]", "不是本模型的项目文件"},
      {"{", "读取失败："},
      {R"({"values":)" + std::string(1000, '[') + std::string(1000, ']') + "}",
       "读取失败：JSON 嵌套超过 32 层"},
      {std::string(MAX_JSON_FILE_BYTES + 1, ' '), "读取失败：文件过大（超过 256 KB）"},
  };
  for (const auto& c : refused) {
    const Json answer = api.open_project_text("y", c.text);
    EXPECT_EQ(answer["ok"], false);
    // The answer is cut to 300 characters in the failure message to keep the test output readable.
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with(c.error)) << answer.dump().substr(0, 300);
  }
}

}  // namespace
}  // namespace trevna::app::testing
