// The installed module links.
#include "language/module_links.h"

#include "core/engine_hooks.h"

namespace qv {

ModuleLinks *Links() { return Hooks().moduleLinks; }

}  // namespace qv
