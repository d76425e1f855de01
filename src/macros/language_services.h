// The engine's LanguageServices: the keyword registry, each context's compiler and
// module list, and the macro manager's requests, installed with the engine's hooks at
// library load.
#pragma once

#include "core/language_services.h"

namespace qv {

// The installed services (for tests that drive them directly).
LanguageServices &EngineLanguageServices();

// The links a compiling module has to the modules it uses (module_links.cpp).
class ModuleLinks;
ModuleLinks &MacroModuleLinks();

}  // namespace qv
