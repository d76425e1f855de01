// The installed language services.
#include "core/language_services.h"

#include "core/engine_hooks.h"

namespace qv {

LanguageServices *Language() { return Hooks().language; }

}  // namespace qv
