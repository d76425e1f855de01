// The installed hooks.
#include "core/engine_hooks.h"

namespace qv {

namespace {

EngineHooks installed = {};

}  // namespace

void InstallEngineHooks(const EngineHooks &hooks) { installed = hooks; }

const EngineHooks &Hooks() { return installed; }

}  // namespace qv
