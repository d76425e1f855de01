// The unit tests link the engine directly, so no DLL attach runs: this attaches the
// engine before the first test, as loading the DLL would, so every test sees its hooks.
#include <gtest/gtest.h>

#include "host/engine_state.h"

namespace {

class AttachedEngine : public ::testing::Environment {
public:
    void SetUp() override { qv::EnsureAttached(); }
};

const ::testing::Environment *const attached =
    ::testing::AddGlobalTestEnvironment(new AttachedEngine);

}  // namespace
