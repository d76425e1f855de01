// The open streams of every context, by stream number.
//
// Numbers 1 to 255 belong to the module whose code opened them, so two modules may use
// the same number at once; numbers 256 to 511 are shared by every module of the
// context. A lookup takes the module of the innermost call frame. The table is one
// process-wide list of (context, module, number, stream) entries, touched only under
// the engine lock; its length is bounded only by the files the platform lets us open.
//
// A stream whose platform write is in progress (the engine lock given up meanwhile)
// cannot be destroyed under it: a close then takes its number out of the table at once
// and destroys the stream as soon as the write has returned.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

namespace qv {

class BinaryStream;
class FileStream;
class EngineContext;
struct ModuleCode;

constexpr int kFirstStream = 1;
constexpr int kFirstSharedStream = 256;
constexpr int kLastStream = 511;

// The stream of the number as the running code sees it; null when none is open.
FileStream *FindStream(int number);
// The same for the value classes' Get and Put (the engine hook openStream).
BinaryStream *OpenBinaryStream(int number);
// Adds an opened stream under a free number; false (the stream destroyed, 10001
// raised) when memory ran out.
bool AddStream(int number, FileStream *stream);
// Close #number: flushes (10059 when that fails) and destroys it; 10052 when the number
// is not open. False after an error.
bool CloseStream(int number);
// Close without operands: every shared stream of the current context.
void CloseSharedStreams();
// Reset: every stream of the current context.
void CloseAllStreams();
// The lowest free number of the running module's range or of the shared range; 0 when
// all are taken.
int FreeStreamNumber(bool shared);

// A run of the module ended, or the module unloads: its own streams close.
void CloseModuleStreams(const ModuleCode *module);
// The context's outermost run ended: the numbers below 256 of every module close.
void ClosePrivateStreams(const EngineContext *context);
// The unit is released: every stream of its context closes.
void CloseContextStreams(const EngineContext *context);
// A run ended: what the context's streams still buffer goes to disk.
void FlushContextStreams(const EngineContext *context);

// The listing Dir goes on with: the names of the current context's last Dir with a
// pattern, read at once so that no search handle stays open on the folder. It lives
// until the next listing or the unit's release; null when there is none and create is
// false.
struct DirListing {
    std::vector<std::wstring> names;
    size_t next = 0;
};
DirListing *ContextDirListing(bool create);

}  // namespace qv
