// FileStream: one open file of the file statements, a buffered stream over the
// platform's file handle.
//
// The stream keeps one buffer that either holds bytes read ahead (reading) or bytes
// not yet written (writing), never both; the logical position is the buffer's file
// offset plus the bytes used of it, and every platform read or write names its offset,
// so the handle's own file pointer never matters. Text goes out as ANSI bytes and comes
// back one byte per character. The platform writes of a statement go out through the
// engine's door (CallOut), with the engine lock given up, so a slow disk does not hold
// up other units; while one is in progress the stream is busy, and a close that
// arrives meanwhile only orphans it (see stream_table.h).
#pragma once

#include <stdint.h>
#include <windows.h>

#include <vector>

#include "core/error_codes_enum.h"
#include "values/value_streams.h"

namespace qv {

// The mode numbers the streams report (FileAttr answers them).
enum class StreamMode : int { Input = 1, Output = 2, Random = 4, Append = 8, Binary = 32 };

// Access bits; both for Read Write.
constexpr int kAccessRead = 1;
constexpr int kAccessWrite = 2;

// The lock clause of Open: what others may not do while the file is open.
enum class StreamLock : int { None = 0, Shared = 1, Read = 2, Write = 3, ReadWrite = 4 };

struct OpenRequest {
    StreamMode mode = StreamMode::Input;
    int access = 0;                 // 0: no Access clause
    StreamLock lock = StreamLock::None;
    long recordLength = 1;
};

class FileStream final : public BinaryStream, public TextSink, public CharSource {
public:
    // Opens the file; null with *error set (10051, 10001) when it cannot.
    static FileStream *Open(const OLECHAR *path, UINT pathLength, const OpenRequest &request,
                            ErrorCode *error);
    // Flushes what is buffered, releases the remembered locks and the handle.
    ~FileStream();
    FileStream(const FileStream &) = delete;
    FileStream &operator=(const FileStream &) = delete;

    StreamMode Mode() const { return mode_; }
    int Access() const { return access_; }
    long RecordLength() const { return recordLength_; }
    HANDLE Handle() const { return file_; }
    bool IsSequentialInput() const { return mode_ == StreamMode::Input; }

    // Writes the buffered bytes; false (10059 raised) when the platform refused them.
    bool Flush();
    // The same without raising (streams closed as their run or unit ends).
    bool FlushQuietly();

    // Get and Put: a record number (0: none) positions first; a Random stream then
    // starts the record, which the next transfer enters. EndTransfer moves a Random
    // stream to the next record once something was transferred.
    bool BeginTransfer(long record);
    void EndTransfer();

    // Seek: the 1-based position (record in Random mode); false after 10620 or 10059.
    bool SeekTo(long position);
    // What the Seek function answers: the next record, or the 1-based next byte.
    long SeekPosition() const;
    // Loc: the last record, the last byte, or the 128-byte block of sequential files.
    long Location() const;
    long long Length();
    bool AtEnd();

    // Lock and Unlock of records start to end (Random), bytes (Binary) or the whole
    // file (other modes); an Unlock must name a locked range exactly.
    bool Lock(long start, long end, bool lock);

    // BinaryStream: the transfers of Get and Put, with access and record checks.
    bool Read(void *bytes, uint32_t count) override;
    bool Write(const void *bytes, uint32_t count) override;
    bool RandomMode() const override { return mode_ == StreamMode::Random; }
    // TextSink: Print # and Write #.
    void Append(const OLECHAR *text, UINT length) override;
    using TextSink::Append;
    // CharSource: Input # and Line Input #; -1 at the end or after a read error.
    int Peek() override;
    void Advance() override;

    // Set while a platform write runs with the engine lock given up.
    int busy = 0;

private:
    FileStream(HANDLE file, const OpenRequest &request, int access);

    bool Ranged() const;
    bool LockBytes(long start, long end, bool lock);
    bool EnterRecord(uint32_t count);
    bool PutBytes(const void *bytes, uint32_t count);
    bool GetBytes(void *bytes, uint32_t count, uint32_t *got);
    bool Refill();
    bool StopReading();
    bool WriteBuffer(bool outside);
    bool PlatformWrite(long long offset, const BYTE *bytes, DWORD count, bool outside);
    void MoveTo(long long offset);
    long long Position() const { return bufferStart_ + (writing_ ? used_ : readAt_); }

    struct LockedRange {
        long start;
        long end;
    };
    static constexpr DWORD kBufferSize = 16384;

    HANDLE file_;
    StreamMode mode_;
    int access_;
    long recordLength_;
    long currentRecord_ = 1;       // Random: the record the next transfer enters
    long lastRecord_ = 0;          // Random: the last record transferred
    long recordLeft_ = 0;          // bytes left in the current record
    int recordTransfers_ = 0;      // transfers done in the current record
    std::vector<LockedRange> locks_;
    BYTE *buffer_;
    long long bufferStart_ = 0;    // file offset of buffer_[0]
    DWORD used_ = 0;               // writing: bytes waiting in the buffer
    DWORD readLength_ = 0;         // reading: bytes read ahead
    DWORD readAt_ = 0;             // reading: bytes of them consumed
    bool writing_ = false;
    bool failed_ = false;          // a platform read failed; the stream reads as ended
};

}  // namespace qv
