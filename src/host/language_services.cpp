// The installed language services.
#include "host/language_services.h"

namespace qv {

namespace {
LanguageServices *installed = nullptr;
}

void InstallLanguageServices(LanguageServices *services) { installed = services; }
LanguageServices *Language() { return installed; }

}  // namespace qv
