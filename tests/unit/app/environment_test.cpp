// Every test of this program runs with its own data folder and home, and with
// an exchange-rate service that cannot be reached, so no test touches the
// user's files or the network.
#include <fstream>

#include "unit/app/app_testing.h"

namespace trevna::app::testing {

Json default_request(Api& api) {
  return api.defaults()["values"];
}

namespace {

class PrivateFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<TempDir>();
    env_ = std::make_unique<ScopedEnv>(std::vector<std::pair<std::string, std::string>>{
        {"XDG_DATA_HOME", (folder_->path() / "data").string()},
        {"HOME", (folder_->path() / "home").string()},
        {"TREVNA_FX_BASE", kDeadFxBase},
    });
  }
  void TearDown() override {
    env_.reset();
    folder_.reset();
  }

 private:
  std::unique_ptr<TempDir> folder_;
  std::unique_ptr<ScopedEnv> env_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateFolders);

}  // namespace
}  // namespace trevna::app::testing
