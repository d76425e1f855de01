// The host's side of user dialogs (see core/dialog_services.h), installed with the
// engine's hooks.
#pragma once

#include "core/dialog_services.h"

namespace qv {

DialogServices &ContextDialogs();

}  // namespace qv
