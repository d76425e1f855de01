// The file builtins: the stream queries FreeFile, EOF, LOF, Loc, Seek and FileAttr;
// the file system's FileLen, FileDateTime, GetAttr, SetAttr, Dir, Kill, MkDir, RmDir,
// ChDir, ChDrive and CurDir; and Reset.
//
// Paths go to the platform as given (relative ones against the current directory); a
// path with a NUL inside is refused, since the platform would act on its first part.
#include <wchar.h>

#include <string>

#include "builtins/builtin_families.h"
#include "builtins/builtin_support.h"
#include "language/statements/file_stream.h"
#include "language/statements/stream_table.h"

namespace qv::builtins {

namespace {

// The open stream an argument names; 10052 when none.
FileStream *StreamArgument(Value *argument) {
    short number = argument ? argument->GetInteger() : 0;
    if (ErrorPending()) return nullptr;
    FileStream *stream = FindStream(number);
    if (!stream) RaiseError(ErrorCode::FileNotOpen);
    return stream;
}

// A path argument the platform can take, or null (the error raised: failure, or the
// error of the routine for an unusable path).
BSTR PathArgument(Value *argument, ErrorCode unusable) {
    BSTR path = ArgumentText(argument);
    if (ErrorPending()) {
        SysFreeString(path);
        return nullptr;
    }
    if (!path) {
        RaiseError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    if (wmemchr(path, L'\0', SysStringLen(path))) {
        SysFreeString(path);
        RaiseError(unusable);
        return nullptr;
    }
    return path;
}

bool Attributes(Value *argument, WIN32_FILE_ATTRIBUTE_DATA *data) {
    TextHolder path(PathArgument(argument, ErrorCode::CouldNotOpenFile));
    if (!path.Get()) return false;
    if (path.Length() && GetFileAttributesExW(path.Get(), GetFileExInfoStandard, data)) return true;
    RaiseError(ErrorCode::CouldNotOpenFile);
    return false;
}

}  // namespace

// ---- Streams. ----

// FreeFile([range]): the lowest free number, 1 to 255 for range 0, 256 to 511 for 1.
void FreeFile(Token, Value *const *arguments, Value *result) {
    short range = arguments[0] ? arguments[0]->GetInteger() : 0;
    if (ErrorPending()) return;
    if (range != 0 && range != 1) return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    int number = FreeStreamNumber(range == 1);
    if (!number) return RaiseError(ErrorCode::StreamNumberAlreadyOpen);
    result->StoreInteger(static_cast<short>(number));
}

void StreamQuery(Token token, Value *const *arguments, Value *result) {
    FileStream *stream = StreamArgument(arguments[0]);
    if (!stream) return;
    switch (token) {
    case Token::Eof: return result->StoreBoolean(stream->AtEnd() ? VARIANT_TRUE : VARIANT_FALSE);
    case Token::Lof: {
        long long length = stream->Length();
        return result->StoreLong(length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(length));
    }
    case Token::Loc: return result->StoreLong(stream->Location());
    default: return result->StoreLong(stream->SeekPosition());
    }
}

// FileAttr(number [, 1]): the mode; FileAttr(number, 2): the platform's file handle.
void FileAttr(Token, Value *const *arguments, Value *result) {
    FileStream *stream = StreamArgument(arguments[0]);
    short which = stream && arguments[1] ? arguments[1]->GetInteger() : 1;
    if (!stream || ErrorPending()) return;
    if (which == 1) return result->StoreLong(static_cast<long>(stream->Mode()));
    if (which == 2) return result->StoreLong(static_cast<long>(reinterpret_cast<LONG_PTR>(stream->Handle())));
    RaiseError(ErrorCode::InvalidFunctionArgumentValue);
}

void Reset(Token, Value *const *, Value *) { CloseAllStreams(); }

// ---- Files. ----

void FileLen(Token, Value *const *arguments, Value *result) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(arguments[0], &data)) return;
    result->StoreLong(data.nFileSizeHigh || data.nFileSizeLow > 0x7FFFFFFF ? 0x7FFFFFFF
                                                                           : static_cast<long>(data.nFileSizeLow));
}

// The time of the last write, in local time.
void FileDateTime(Token, Value *const *arguments, Value *result) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(arguments[0], &data)) return;
    FILETIME local;
    SYSTEMTIME time;
    DATE date = 0;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &time) ||
        !SystemTimeToVariantTime(&time, &date))
        return RaiseError(ErrorCode::ErrorOccurredDuringFileOperation);
    result->StoreDate(date);
}

// The attribute bits the language knows: read-only 1, hidden 2, system 4, directory
// 16, archive 32.
constexpr DWORD kKnownAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;

void GetAttr(Token, Value *const *arguments, Value *result) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(arguments[0], &data)) return;
    result->StoreInteger(static_cast<short>(data.dwFileAttributes & kKnownAttributes));
}

void SetAttr(Token, Value *const *arguments, Value *) {
    TextHolder path(PathArgument(arguments[0], ErrorCode::ErrorOccurredDuringFileOperation));
    short bits = path.Get() && arguments[1] ? arguments[1]->GetInteger() : 0;
    if (!path.Get() || ErrorPending()) return;
    DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    DWORD attributes = static_cast<DWORD>(bits) & settable;
    if (!path.Length() || !SetFileAttributesW(path.Get(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
        RaiseError(ErrorCode::ErrorOccurredDuringFileOperation);
}

// ---- Dir and Kill. ----

namespace {

// Files with no other bits than read-only and archive always match; hidden, system
// and directory entries only when asked for.
bool Matches(const WIN32_FIND_DATAW &found, DWORD wanted) {
    DWORD special = found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
    return (special & ~wanted) == 0;
}

void StartListing(DirListing &listing, BSTR pattern, DWORD wanted) {
    listing.names.clear();
    listing.next = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(SysStringLen(pattern) ? pattern : L"*", &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (Matches(found, wanted)) listing.names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The length of the folder part of a path, up to and with its last separator.
UINT FolderLength(const OLECHAR *path, UINT length) {
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/' && path[length - 1] != L':') --length;
    return length;
}

}  // namespace

// Dir(pattern [, attributes]) starts a listing; Dir() goes on with the last one and
// answers an empty text once it is over.
void Dir(Token, Value *const *arguments, Value *result) {
    DirListing *listing = nullptr;
    if (arguments[0]) {
        TextHolder pattern(PathArgument(arguments[0], ErrorCode::InvalidFunctionArgumentValue));
        short wanted = pattern.Get() && arguments[1] ? arguments[1]->GetInteger() : 0;
        if (!pattern.Get() || ErrorPending()) return;
        listing = ContextDirListing(true);
        StartListing(*listing, pattern.Get(), static_cast<DWORD>(wanted));
    } else if (!(listing = ContextDirListing(false))) {
        return RaiseError(ErrorCode::InvalidFunctionArgumentValue);
    }
    if (listing->next >= listing->names.size()) return StoreText(result, SysAllocStringLen(nullptr, 0));
    const std::wstring &name = listing->names[listing->next++];
    StoreText(result, name.data(), static_cast<UINT>(name.size()));
}

// Kill pattern: every file the pattern matches; none, or one that stays, is 10101.
void Kill(Token, Value *const *arguments, Value *) {
    TextHolder pattern(PathArgument(arguments[0], ErrorCode::FileCouldNotKilled));
    if (!pattern.Get()) return;
    WIN32_FIND_DATAW found;
    HANDLE search = pattern.Length() ? FindFirstFileW(pattern.Get(), &found) : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE) return RaiseError(ErrorCode::FileCouldNotKilled);
    UINT folder = FolderLength(pattern.Get(), pattern.Length());
    bool killed = false, failed = false;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        UINT name = static_cast<UINT>(wcslen(found.cFileName));
        TextHolder path(SysAllocStringLen(nullptr, folder + name));
        if (!path.Get()) {
            failed = true;
            break;
        }
        wmemcpy(path.Get(), pattern.Get(), folder);
        wmemcpy(path.Get() + folder, found.cFileName, name);
        if (DeleteFileW(path.Get())) killed = true;
        else failed = true;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (failed || !killed) RaiseError(ErrorCode::FileCouldNotKilled);
}

// FileCopy source, target: a source that cannot be read is 10051, any other failure
// (a target folder that is not there, a read-only target) 10059.
void FileCopy(Token, Value *const *arguments, Value *) {
    TextHolder source(PathArgument(arguments[0], ErrorCode::CouldNotOpenFile));
    if (!source.Get()) return;
    TextHolder target(PathArgument(arguments[1], ErrorCode::ErrorOccurredDuringFileOperation));
    if (!target.Get()) return;
    DWORD attributes = source.Length() ? GetFileAttributesW(source.Get()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return RaiseError(ErrorCode::CouldNotOpenFile);
    if (!target.Length() || !CopyFileW(source.Get(), target.Get(), FALSE))
        RaiseError(ErrorCode::ErrorOccurredDuringFileOperation);
}

// ---- Folders and drives. ----

void Folder(Token token, Value *const *arguments, Value *) {
    ErrorCode failure = token == Token::MkDir   ? ErrorCode::DirectoryCouldNotCreated
                        : token == Token::RmDir ? ErrorCode::DirectoryCouldNotRemoved
                                                : ErrorCode::DirectoryCouldNotFound;
    TextHolder path(PathArgument(arguments[0], failure));
    if (!path.Get()) return;
    BOOL done = FALSE;
    if (path.Length()) {
        if (token == Token::MkDir) done = CreateDirectoryW(path.Get(), nullptr);
        else if (token == Token::RmDir) done = RemoveDirectoryW(path.Get());
        else done = SetCurrentDirectoryW(path.Get());
    }
    if (!done) RaiseError(failure);
}

namespace {

// "X:" for a drive argument's first letter; false (10105) when that drive is not there.
bool DriveOf(Value *argument, wchar_t drive[3], bool *empty) {
    TextHolder text(PathArgument(argument, ErrorCode::DriveNotFound));
    if (!text.Get()) return false;
    *empty = text.Length() == 0;
    if (*empty) return true;
    wchar_t letter = text.Get()[0];
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
    if (letter < L'A' || letter > L'Z' || !(GetLogicalDrives() & (1u << (letter - L'A')))) {
        RaiseError(ErrorCode::DriveNotFound);
        return false;
    }
    drive[0] = letter;
    drive[1] = L':';
    drive[2] = 0;
    return true;
}

}  // namespace

// ChDrive drive: the drive's current directory becomes the current one.
void ChDrive(Token, Value *const *arguments, Value *) {
    wchar_t drive[3];
    bool empty = false;
    if (!DriveOf(arguments[0], drive, &empty) || empty) return;
    if (!SetCurrentDirectoryW(drive)) RaiseError(ErrorCode::DriveNotFound);
}

// CurDir([drive]): the current directory, or that of the drive.
void CurDir(Token, Value *const *arguments, Value *result) {
    wchar_t drive[3] = L"";
    bool empty = true;
    if (arguments[0] && !DriveOf(arguments[0], drive, &empty)) return;
    wchar_t path[MAX_PATH + 1];
    DWORD length = empty ? GetCurrentDirectoryW(MAX_PATH + 1, path) : GetFullPathNameW(drive, MAX_PATH + 1, path, nullptr);
    if (length == 0 || length > MAX_PATH) return RaiseError(ErrorCode::DriveNotFound);
    StoreText(result, path, length);
}

}  // namespace qv::builtins

namespace qv {

using namespace builtins;

// The rows; the order is free (the registry keys rows by token). None is pure: each
// reads the file system or the streams of the run.
constexpr BuiltinDescriptor kFileFunctionRows[] = {
    {Token::FreeFile, type_code::Integer, "%", OptionalArgument(0), FreeFile,
     "The lowest free stream number: 1 to 255, or 256 to 511 when given 1."},
    {Token::Eof, type_code::Boolean, "%", 0, StreamQuery,
     "Whether a stream has reached the end of its file."},
    {Token::Lof, type_code::Long, "%", 0, StreamQuery,
     "The length in bytes of the file open on a stream."},
    {Token::Loc, type_code::Long, "%", 0, StreamQuery,
     "The current position of a stream."},
    {Token::Seek, type_code::Long, "%", 0, StreamQuery,
     "The position of the next read or write on a stream, from 1."},
    {Token::FileAttr, type_code::Long, "%%", OptionalArgument(1), FileAttr,
     "The mode a stream is open in, or (given 2) the platform's handle of its file."},
    {Token::FileLen, type_code::Long, "S", 0, FileLen, "The length in bytes of a file."},
    {Token::FileDateTime, type_code::Date, "S", 0, FileDateTime,
     "The date and time a file was last written."},
    {Token::GetAttr, type_code::Integer, "S", 0, GetAttr,
     "The attribute bits of a file or folder."},
    {Token::Dir, type_code::String, "S%", OptionalArguments(0, 1), Dir,
     "The first file name that matches a pattern and attributes; without arguments, the next one."},
    {Token::CurDir, type_code::String, "S", OptionalArgument(0), CurDir,
     "The current folder of a drive, or of the current drive."},
    {},
};
static_assert(BuiltinListValid(kFileFunctionRows, false), "file function rows are valid");

constexpr BuiltinDescriptor kFileInstructionRows[] = {
    {Token::Reset, 0, "", 0, Reset, "Closes every open stream."},
    {Token::SetAttr, 0, "S%", 0, SetAttr, "Sets the attribute bits of a file."},
    {Token::Kill, 0, "S", 0, Kill, "Deletes the files that match a pattern."},
    {Token::FileCopy, 0, "SS", 0, FileCopy, "Copies a file, replacing the target."},
    {Token::MkDir, 0, "S", 0, Folder, "Creates a folder."},
    {Token::RmDir, 0, "S", 0, Folder, "Removes an empty folder."},
    {Token::ChDir, 0, "S", 0, Folder, "Makes a folder the current one of its drive."},
    {Token::ChDrive, 0, "S", 0, ChDrive, "Makes a drive the current one."},
    {},
};
static_assert(BuiltinListValid(kFileInstructionRows, true), "file instruction rows are valid");

const BuiltinDescriptor *const kFileFunctions = kFileFunctionRows;
const BuiltinDescriptor *const kFileInstructions = kFileInstructionRows;

}  // namespace qv
