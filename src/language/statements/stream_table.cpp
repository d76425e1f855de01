// The table of open streams, and the stream lookup the value classes use for Get and
// Put (the engine hook openStream).
#include "language/statements/stream_table.h"

#include <vector>

#include "core/current.h"
#include "engine/frame.h"
#include "core/raise.h"
#include "language/statements/file_stream.h"

namespace qv {

namespace {

// An entry is found by context, module and number together, so two modules can each have their own
// stream 1 when that number is below kFirstSharedStream.
struct StreamEntry {
    const EngineContext *context;
    const ModuleCode *module;   // null for the shared numbers
    int number;
    // Owned by the table: closing an entry hands the stream to DestroyOrOrphan.
    FileStream *stream;
};

// Entries in the order they were opened; orphans wait for their write to return.
struct StreamTable {
    std::vector<StreamEntry> entries;
    std::vector<FileStream *> orphans;
    std::vector<std::pair<const EngineContext *, DirListing>> listings;
};

StreamTable &Table() {
    static StreamTable table;
    return table;
}

const ModuleCode *RunningModule() {
    CallFrame *frame = CallFrame::Top();
    // With no frame running the owner is null, even for a number below kFirstSharedStream.
    return frame ? frame->Module() : nullptr;
}

// The owner a number belongs to as the running code sees it.
const ModuleCode *OwnerModule(int number) { return number >= kFirstSharedStream ? nullptr : RunningModule(); }

// Each call first deletes the orphans that are no longer busy, so a null stream asks for that
// sweep alone. A busy stream is still in use by its write and is parked instead of deleted.
void DestroyOrOrphan(FileStream *stream) {
    StreamTable &table = Table();
    for (size_t i = 0; i < table.orphans.size();) {
        if (table.orphans[i]->busy) {
            ++i;
            continue;
        }
        delete table.orphans[i];
        table.orphans.erase(table.orphans.begin() + static_cast<long>(i));
    }
    if (!stream) return;
    if (!stream->busy) {
        delete stream;
        return;
    }
    table.orphans.push_back(stream);
}

// Takes the matching entries out first, then destroys their streams: a stream's last
// flush gives up the engine lock, and the table must be consistent by then.
template <typename Match>
void CloseWhere(Match match, bool flush) {
    std::vector<StreamEntry> &entries = Table().entries;
    std::vector<FileStream *> closing;
    for (size_t i = 0; i < entries.size();) {
        if (!match(entries[i])) {
            ++i;
            continue;
        }
        closing.push_back(entries[i].stream);
        entries.erase(entries.begin() + static_cast<long>(i));
    }
    for (FileStream *stream : closing) {
        if (flush) stream->Flush();
        DestroyOrOrphan(stream);
    }
}

// The result points into the vector and is good only until an entry is added or erased.
StreamEntry *FindEntry(int number) {
    const EngineContext *context = current::context;
    const ModuleCode *module = OwnerModule(number);
    for (StreamEntry &entry : Table().entries)
        if (entry.number == number && entry.context == context && entry.module == module) return &entry;
    return nullptr;
}

}  // namespace

BinaryStream *OpenBinaryStream(int number) { return FindStream(number); }

FileStream *FindStream(int number) {
    StreamEntry *entry = FindEntry(number);
    return entry ? entry->stream : nullptr;
}

// Takes ownership of the stream even on failure, when it is deleted here; the caller must not
// touch it after false.
bool AddStream(int number, FileStream *stream) {
    try {
        Table().entries.push_back({current::context, OwnerModule(number), number, stream});
    } catch (...) {
        delete stream;
        RaiseError(ErrorCode::OutOfMemory);
        return false;
    }
    return true;
}

bool CloseStream(int number) {
    std::vector<StreamEntry> &entries = Table().entries;
    StreamEntry *entry = FindEntry(number);
    if (!entry) {
        RaiseError(ErrorCode::FileNotOpen);
        return false;
    }
    // Copied out because the erase below invalidates entry.
    FileStream *stream = entry->stream;
    entries.erase(entries.begin() + (entry - entries.data()));
    // The stream is closed whether or not the flush succeeds; the result only reports it.
    bool flushed = stream->Flush();
    DestroyOrOrphan(stream);
    return flushed;
}

void CloseSharedStreams() {
    const EngineContext *context = current::context;
    CloseWhere([&](const StreamEntry &e) { return e.context == context && e.number >= kFirstSharedStream; },
               true);
}

void CloseAllStreams() {
    const EngineContext *context = current::context;
    CloseWhere([&](const StreamEntry &e) { return e.context == context; }, true);
}

// Returns the lowest free number, or 0 when the range is full. The number is not reserved until
// AddStream, and one that another module holds privately still counts as free.
int FreeStreamNumber(bool shared) {
    int first = shared ? kFirstSharedStream : kFirstStream;
    int last = shared ? kLastStream : kFirstSharedStream - 1;
    for (int number = first; number <= last; ++number)
        if (!FindEntry(number)) return number;
    return 0;
}

void CloseModuleStreams(const ModuleCode *module) {
    // Shared entries carry a null module, so without this check a null argument would close the
    // shared streams of every context.
    if (!module) return;
    CloseWhere([&](const StreamEntry &e) { return e.module == module; }, false);
}

void ClosePrivateStreams(const EngineContext *context) {
    CloseWhere([&](const StreamEntry &e) { return e.context == context && e.number < kFirstSharedStream; }, false);
}

void CloseContextStreams(const EngineContext *context) {
    CloseWhere([&](const StreamEntry &e) { return e.context == context; }, false);
    // CloseWhere sweeps orphans only when it closes something, so this call sweeps them even if no
    // entry matched.
    DestroyOrOrphan(nullptr);
    auto &listings = Table().listings;
    for (size_t i = 0; i < listings.size(); ++i)
        if (listings[i].first == context) {
            listings.erase(listings.begin() + static_cast<long>(i));
            // One match is enough, since ContextDirListing adds a listing only when the context
            // has none.
            break;
        }
}

// The pointer leads into the vector, so adding or erasing another context's listing can invalidate
// it; fetch it again instead of keeping it.
DirListing *ContextDirListing(bool create) {
    auto &listings = Table().listings;
    for (auto &entry : listings)
        if (entry.first == current::context) return &entry.second;
    if (!create) return nullptr;
    listings.emplace_back(current::context, DirListing());
    return &listings.back().second;
}

void FlushContextStreams(const EngineContext *context) {
    for (StreamEntry &entry : Table().entries)
        if (entry.context == context) entry.stream->FlushQuietly();
}

}  // namespace qv
