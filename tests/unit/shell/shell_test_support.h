// Small helpers shared by the shell tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace trevna::shell {

using trevna::testing::ScopedEnv;
using trevna::testing::TempDir;

using trevna::testing::read_file;
using trevna::testing::write_file;

}  // namespace trevna::shell
