// The file statements that move data: Print #, Write #, Input #, Line Input #, Get and
// Put (the stream-number operand and the operand statement are in files_open.h).
#pragma once

#include "language/keyword_registry.h"

namespace qv {

extern const HandlerFamily kFilesIoFamily;

}  // namespace qv
