// FileStream: opening with the flags of each mode, the buffer, records, positions and
// locks.
#include "language/statements/file_stream.h"

#include <limits.h>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "core/call_out.h"
#include "core/raise.h"
#include "values/file_forms.h"

namespace qv {

namespace {

// Opens a file and moves bytes, records and text through one buffer that serves either reading or
// writing at a time, as writing_ tells. While reading, bufferStart_ is the file offset of the
// buffer's first byte and readAt_ the next byte in it; while writing, the next byte belongs at
// bufferStart_ + used_. A transfer runs BeginTransfer, then Read or Write for its pieces, then
// EndTransfer, which steps to the next record. Fail raises an error and returns false, so that
// callers can return its result directly.
bool Fail(ErrorCode code) {
    RaiseError(code);
    return false;
}

// The platform's flags for a mode and access: desired access, creation, access hint.
struct OpenFlags {
    DWORD desired;
    DWORD creation;
    DWORD hint;
};

// Only Random and Binary use the access passed in. Input needs an existing file, Output empties
// one that exists, and the other modes open or create.
OpenFlags FlagsFor(const OpenRequest &request, int access) {
    DWORD desired = ((access & kAccessRead) ? GENERIC_READ : 0) | ((access & kAccessWrite) ? GENERIC_WRITE : 0);
    switch (request.mode) {
    case StreamMode::Input: return {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN};
    case StreamMode::Output: return {GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN};
    case StreamMode::Append: return {GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN};
    case StreamMode::Random:
    case StreamMode::Binary: break;
    }
    return {desired, OPEN_ALWAYS, FILE_FLAG_RANDOM_ACCESS};
}

// What others may do while the file is open.
DWORD SharingFor(StreamLock lock) {
    // The lock names what others are denied and the flags what they are still granted, so the two
    // are opposites: a Read lock leaves only FILE_SHARE_WRITE.
    switch (lock) {
    case StreamLock::Read: return FILE_SHARE_WRITE;
    case StreamLock::Write: return FILE_SHARE_READ;
    case StreamLock::ReadWrite: return 0;
    case StreamLock::None:
    case StreamLock::Shared: break;
    }
    return FILE_SHARE_READ | FILE_SHARE_WRITE;
}

int AccessFor(const OpenRequest &request) {
    switch (request.mode) {
    case StreamMode::Input: return kAccessRead;
    case StreamMode::Output:
    case StreamMode::Append: return kAccessWrite;
    case StreamMode::Random:
    case StreamMode::Binary: break;
    }
    // An access of 0 means none was stated and gives both directions.
    return request.access ? request.access : kAccessRead | kAccessWrite;
}

// Bytes read back as characters: the ANSI code page's mapping of each single byte,
// made once.
const OLECHAR *ByteCharacters() {
    static OLECHAR table[256];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 256; ++i) {
            char c = static_cast<char>(i);
            // Converted singly, so no byte is joined with its neighbour as a double-byte
            // character. A byte that does not yield exactly one character keeps its own value.
            if (MultiByteToWideChar(CP_ACP, 0, &c, 1, &table[i], 1) != 1) table[i] = static_cast<OLECHAR>(i);
        }
        made = true;
    }
    return table;
}

}  // namespace

FileStream *FileStream::Open(const OLECHAR *path, UINT pathLength, const OpenRequest &request,
                             ErrorCode *error) {
    *error = ErrorCode::CouldNotOpenFile;
    // A name with a NUL inside would open the file named by its first part.
    if (!path || pathLength == 0 || wmemchr(path, L'\0', pathLength)) return nullptr;
    int access = AccessFor(request);
    OpenFlags flags = FlagsFor(request, access);
    // pathLength serves the check above only; CreateFileW finds the end by the terminating NUL, so
    // path must have one.
    HANDLE file = CreateFileW(path, flags.desired, SharingFor(request.lock), nullptr, flags.creation,
                              FILE_ATTRIBUTE_NORMAL | flags.hint, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    auto *stream = new (std::nothrow) FileStream(file, request, access);
    if (!stream || !stream->buffer_) {
        *error = ErrorCode::OutOfMemory;
        // Once the stream exists its destructor closes the handle; closing it here as well would
        // close it twice.
        if (stream) delete stream;
        else CloseHandle(file);
        return nullptr;
    }
    // Append writes after what the file holds.
    if (request.mode == StreamMode::Append) stream->bufferStart_ = stream->Length();
    *error = ErrorCode::None;
    return stream;
}

// Outside Random the record length is 1, so the seek and lock formulas then count in bytes.
FileStream::FileStream(HANDLE file, const OpenRequest &request, int access)
    : file_(file), mode_(request.mode), access_(access),
      recordLength_(request.mode == StreamMode::Random ? request.recordLength : 1),
      buffer_(static_cast<BYTE *>(malloc(kBufferSize))) {}

// The order matters: pending bytes are written and locks released while the handle is open, and
// the buffer is freed after the last write from it.
FileStream::~FileStream() {
    FlushQuietly();
    for (const LockedRange &range : locks_) LockBytes(range.start, range.end, false);
    CloseHandle(file_);
    free(buffer_);
}

// ---- The buffer. ----

// Inside a statement the write goes out through the engine's door, so the engine lock
// is given up meanwhile; a stream flushed as its run or unit ends writes directly (no
// other code of the unit can run then anyway).
bool FileStream::PlatformWrite(long long offset, const BYTE *bytes, DWORD count, bool outside) {
    OVERLAPPED at = {};
    // Each write carries its own offset, independent of where the last one ended. Offset
    // 0x100000002 splits into a low part of 2 and a high part of 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    BOOL ok;
    ++busy;
    if (outside) {
        CallOut out;
        ok = WriteFile(file_, bytes, count, &written, &at);
    } else {
        ok = WriteFile(file_, bytes, count, &written, &at);
    }
    --busy;
    // A write that comes up short counts as failed.
    return ok && written == count;
}

bool FileStream::WriteBuffer(bool outside) {
    // A reading stream or an empty buffer has nothing to write, which is a success.
    if (!writing_ || !used_) return true;
    DWORD count = used_;
    used_ = 0;
    bool ok = PlatformWrite(bufferStart_, buffer_, count, outside);
    // The buffer now stands for the bytes after the block: 100 bytes written at 4096 move it to
    // 4196.
    bufferStart_ += count;
    return ok;
}

bool FileStream::FlushQuietly() { return WriteBuffer(false); }

bool FileStream::Flush() { return WriteBuffer(true) || Fail(ErrorCode::ErrorOccurredDuringFileOperation); }

// Ends reading: the position stays where the reader got to.
bool FileStream::StopReading() {
    if (writing_) return true;
    // With the buffer at 1000 and 40 bytes consumed, the position becomes 1040; bytes read ahead
    // are dropped.
    bufferStart_ += readAt_;
    readAt_ = readLength_ = 0;
    return true;
}

// Moving within what the buffer holds keeps it: records read or written one after the
// other cost no platform call each.
void FileStream::MoveTo(long long offset) {
    if (writing_) {
        // The write buffer holds one unbroken run, so only the very next offset can keep it. Any
        // other is flushed to its old place first.
        if (offset == bufferStart_ + used_) return;
        Flush();
    } else if (offset >= bufferStart_ && offset <= bufferStart_ + readLength_) {
        // With bufferStart_ 1000 and readLength_ 500, offsets 1000 to 1500 stay in the buffer; at
        // 1500 it is used up and the next read refills it.
        readAt_ = static_cast<DWORD>(offset - bufferStart_);
        return;
    } else {
        readAt_ = readLength_ = 0;
    }
    bufferStart_ = offset;
}

// Returns false at the end of the file as well as on failure; failed_ tells a failed read from the
// end.
bool FileStream::Refill() {
    if (writing_) {
        // Written bytes must leave before the read overwrites them in the shared buffer.
        if (!Flush()) return false;
        writing_ = false;
    }
    bufferStart_ += readAt_;
    readAt_ = readLength_ = 0;
    if (failed_) return false;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(bufferStart_);
    at.OffsetHigh = static_cast<DWORD>(bufferStart_ >> 32);
    DWORD got = 0;
    // Reading at the end with an explicit offset fails with ERROR_HANDLE_EOF, which is an end with
    // 0 bytes and not a failure.
    if (!ReadFile(file_, buffer_, kBufferSize, &got, &at) && GetLastError() != ERROR_HANDLE_EOF) {
        failed_ = true;
        return false;
    }
    readLength_ = got;
    return got > 0;
}

bool FileStream::PutBytes(const void *bytes, uint32_t count) {
    if (!writing_) {
        // Must come before writing_ is set, since it does nothing on a writing stream. Writing
        // then starts where the reader stopped.
        StopReading();
        writing_ = true;
        used_ = 0;
    }
    const BYTE *from = static_cast<const BYTE *>(bytes);
    while (count) {
        if (used_ == kBufferSize && !Flush()) return false;
        // With 10 bytes of room and 25 to store, this round takes 10 and the next one flushes
        // before going on with the other 15.
        DWORD n = kBufferSize - used_ < count ? kBufferSize - used_ : count;
        memcpy(buffer_ + used_, from, n);
        used_ += n;
        from += n;
        count -= n;
    }
    return true;
}

bool FileStream::GetBytes(void *bytes, uint32_t count, uint32_t *got) {
    BYTE *to = static_cast<BYTE *>(bytes);
    *got = 0;
    while (count) {
        // Running out of data still returns true, with the shortfall visible in got; false means
        // that failed_ is set.
        if ((writing_ || readAt_ == readLength_) && !Refill()) return !failed_;
        DWORD n = readLength_ - readAt_ < count ? readLength_ - readAt_ : count;
        memcpy(to, buffer_ + readAt_, n);
        readAt_ += n;
        to += n;
        count -= n;
        *got += n;
    }
    return true;
}

long long FileStream::Length() {
    LARGE_INTEGER size = {};
    long long length = GetFileSizeEx(file_, &size) ? size.QuadPart : 0;
    // Buffered bytes are not yet in the file's size: a file of 100 bytes with 30 pending at offset
    // 90 is 120 long.
    long long end = writing_ ? bufferStart_ + used_ : 0;
    return end > length ? end : length;
}

bool FileStream::AtEnd() {
    if (mode_ == StreamMode::Input) return Peek() < 0;
    return Position() >= Length();
}

// ---- Transfers of Get and Put. ----

bool FileStream::BeginTransfer(long record) {
    recordTransfers_ = 0;
    // 0 means no record was given, so the transfer goes on at the current place.
    if (record == 0) return true;
    if (record < 0) return Fail(ErrorCode::InvalidFunctionArgumentValue);
    // Random only notes the number, and EnterRecord moves there with the first piece. Other modes
    // take it as a byte position counted from 1.
    if (mode_ == StreamMode::Random) currentRecord_ = record;
    else MoveTo(record - 1);
    return true;
}

void FileStream::EndTransfer() {
    // A transfer that moved no piece does not use up a record.
    if (mode_ != StreamMode::Random || recordTransfers_ == 0) return;
    lastRecord_ = currentRecord_;
    if (currentRecord_ < LONG_MAX) ++currentRecord_;
    recordTransfers_ = 0;
}

// The first transfer of a record positions at its start; all of one value's pieces
// must fit in what is left of the record.
bool FileStream::EnterRecord(uint32_t count) {
    if (mode_ != StreamMode::Random) return true;
    if (recordTransfers_++ == 0) {
        // Widened before multiplying, so that large files do not overflow a long. Record 3 at
        // length 128 starts at byte 256.
        MoveTo(static_cast<long long>(currentRecord_ - 1) * recordLength_);
        recordLeft_ = recordLength_;
    }
    // At length 128, pieces of 100 and 20 leave 8, so a further piece of 10 fails before any of
    // its bytes move.
    if (count > static_cast<uint32_t>(recordLeft_)) return Fail(ErrorCode::RecordLengthExceeded);
    recordLeft_ -= static_cast<long>(count);
    return true;
}

bool FileStream::Read(void *bytes, uint32_t count) {
    if (!(access_ & kAccessRead)) return Fail(ErrorCode::FileNotOpenedWithRead);
    if (!EnterRecord(count)) return false;
    uint32_t got = 0;
    if (!GetBytes(bytes, count, &got)) return Fail(ErrorCode::InputDoesNotMatchVar);
    // Fewer bytes without a failed read mean that the file ended inside the piece.
    return got == count || Fail(ErrorCode::AttemptReadPastEndFile);
}

bool FileStream::Write(const void *bytes, uint32_t count) {
    if (!(access_ & kAccessWrite)) return Fail(ErrorCode::FileNotOpenedWithWrite);
    if (!EnterRecord(count)) return false;
    return PutBytes(bytes, count);
}

// ---- Text. ----

void FileStream::Append(const OLECHAR *text, UINT length) {
    if (!(access_ & kAccessWrite)) {
        RaiseError(ErrorCode::FileNotOpenedWithWrite);
        return;
    }
    WriteAnsiText(this, text, length);
}

// Leaves the byte in place for Advance to step over. The end and a failed refill both give -1.
int FileStream::Peek() {
    if ((writing_ || readAt_ == readLength_) && !Refill()) return -1;
    return ByteCharacters()[buffer_[readAt_]];
}

void FileStream::Advance() {
    // Steps only within loaded bytes, so Peek has to refill a used-up buffer first.
    if (!writing_ && readAt_ < readLength_) ++readAt_;
}

// ---- Positions. ----

bool FileStream::SeekTo(long position) {
    if (position <= 0) return Fail(ErrorCode::InvalidFunctionArgumentValue);
    // Positions count from 1: position 5 is byte 256 with records of 64, and byte 4 where the
    // record length is 1.
    MoveTo(static_cast<long long>(position - 1) * recordLength_);
    if (mode_ == StreamMode::Random) {
        currentRecord_ = position;
        // Makes the next piece count as the first of its record, so it positions at the record's
        // start.
        recordTransfers_ = 0;
    }
    return !failed_;
}

long FileStream::SeekPosition() const {
    if (mode_ == StreamMode::Random) return currentRecord_;
    long long next = Position() + 1;
    return next > LONG_MAX ? LONG_MAX : static_cast<long>(next);
}

long FileStream::Location() const {
    if (mode_ == StreamMode::Random) return lastRecord_;
    long long at = Position();
    // Sequential modes report whole blocks of 128 bytes, so offset 300 gives 2.
    if (mode_ != StreamMode::Binary) at /= 128;
    return at > LONG_MAX ? LONG_MAX : static_cast<long>(at);
}

// ---- Locks. ----

// The ranges of sequential modes are the whole file.
bool FileStream::Ranged() const { return mode_ == StreamMode::Random || mode_ == StreamMode::Binary; }

bool FileStream::LockBytes(long start, long end, bool lock) {
    // Both ends belong to the range: records 3 to 5 at length 100 cover 300 bytes from offset 200.
    unsigned long long from = Ranged() ? static_cast<unsigned long long>(start - 1) * recordLength_ : 0;
    unsigned long long bytes =
        Ranged() ? static_cast<unsigned long long>(end - start + 1) * recordLength_ : ~0ull;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD low = static_cast<DWORD>(bytes), high = static_cast<DWORD>(bytes >> 32);
    // Returns at once when another holder has the range, instead of waiting for it.
    if (lock) return LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, low, high, &at);
    return UnlockFileEx(file_, 0, low, high, &at);
}

// Written records go to disk first, so whoever gets the lock next reads them.
bool FileStream::Lock(long start, long end, bool lock) {
    if (!Flush()) return false;
    if (!Ranged()) {
        // One fixed pair for every sequential request lets an unlock find its entry whatever range
        // it named.
        start = 1;
        end = LONG_MAX;
    }
    if (start < 1 || end < start) return Fail(ErrorCode::ErrorOccurredDuringFileOperation);
    if (lock) {
        if (!LockBytes(start, end, true)) return Fail(ErrorCode::ErrorOccurredDuringFileOperation);
        // Listed only once granted, because the destructor unlocks whatever the list holds.
        locks_.push_back({start, end});
        return true;
    }
    for (size_t i = 0; i < locks_.size(); ++i) {
        // An unlock must repeat a locked range exactly; 1 to 10 cannot be released in part as 1 to
        // 5.
        if (locks_[i].start != start || locks_[i].end != end) continue;
        locks_.erase(locks_.begin() + static_cast<long>(i));
        return LockBytes(start, end, false) || Fail(ErrorCode::ErrorOccurredDuringFileOperation);
    }
    return Fail(ErrorCode::ErrorOccurredDuringFileOperation);
}

}  // namespace qv
