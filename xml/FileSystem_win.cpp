// File port on Windows: the C runtime's wide-path streams and the system's error messages.
// clang-format off
#include <io.h>
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <memory>

#include "platform/win32/SystemErrorText.h"
#include "platform/win32/WideText.h"
#include "xml/FileSystem.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 paths are handed to the W functions as they are");

namespace {

struct LocalMemoryFree {
    void operator()(void* memory) const { LocalFree(memory); }
};

// Answers of a file system that keeps no security descriptors (some network shares): nothing to copy.
bool keepsNoDescriptors(DWORD error) { return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION; }

// Gives the new file the old one's access list, so that a save changes no one's rights to the file: a new
// file gets only what its folder passes on (in the installed folder, Users read), not the rights given to
// the old file itself (Users modify). A file without a list (open to everyone) stays so. The owner is not
// copied: the one who saves owns the new file, as naming another owner takes a privilege operators lack.
// False leaves the reason in the last error.
bool copyAccessList(const std::u16string& from, const std::u16string& to) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetNamedSecurityInfoW(wide(from), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                                        nullptr, &descriptor);
    const std::unique_ptr<void, LocalMemoryFree> owned(descriptor);
    if (error == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return false;
        // A protected list stays protected; one that inherits takes what the folder, the same for both, passes on.
        // No list has nothing to inherit into: protected, it stays no list.
        const bool isProtected = (control & SE_DACL_PROTECTED) || !list;
        const SECURITY_INFORMATION parts =
            DACL_SECURITY_INFORMATION |
            (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
        error = SetNamedSecurityInfoW(const_cast<wchar_t*>(wide(to)), SE_FILE_OBJECT, parts, nullptr, nullptr, list,
                                      nullptr);
    }
    if (error == ERROR_SUCCESS || keepsNoDescriptors(error)) return true;
    // These functions return their error rather than set it.
    SetLastError(error);
    return false;
}

}  // namespace

// _wfopen opens without a sharing restriction, and its CreateFileW leaves the reason of a failure
// in the thread's last error, where systemErrorText finds it.
FILE* FileSystem::openFile(const std::u16string& path, bool forWriting) {
    return _wfopen(wide(path), forWriting ? L"wb" : L"rb");
}

bool FileSystem::flushToDisk(FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

bool FileSystem::replaceFile(const std::u16string& source, const std::u16string& target) {
    const DWORD attributes = GetFileAttributesW(wide(target));
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Refused here rather than left to the move, whose answer for a read-only target varies.
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        constexpr DWORD kept =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD wanted = attributes & kept;
        if (!SetFileAttributesW(wide(source), wanted ? wanted : FILE_ATTRIBUTE_NORMAL)) return false;
        // Last before the move: the list may take from the saver the right to change the attributes.
        if (!copyAccessList(target, source)) return false;
    }
    return MoveFileExW(wide(source), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void FileSystem::removeFile(const std::u16string& path) { DeleteFileW(wide(path)); }

std::u16string FileSystem::systemErrorText() {
    // A message longer than the buffer fails as a whole and leaves the text empty.
    return SystemMessage(GetLastError(), 100);
}

void FileSystem::setLastErrorInvalidData() { SetLastError(ERROR_INVALID_DATA); }

FileSystem::FileFailure FileSystem::lastFailure(const std::u16string& path) {
    const DWORD error = GetLastError();
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return FileFailure::DiskFull;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return FileFailure::InUse;
        case ERROR_WRITE_PROTECT:
        case ERROR_FILE_READ_ONLY: return FileFailure::ReadOnly;
        case ERROR_ACCESS_DENIED: {
            const DWORD attributes = GetFileAttributesW(wide(path));
            SetLastError(error);
            const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
            return readOnly ? FileFailure::ReadOnly : FileFailure::NoRights;
        }
        default: return FileFailure::Other;
    }
}

FileSystem::KeptLastError::KeptLastError() : code(GetLastError()) {}
FileSystem::KeptLastError::~KeptLastError() { SetLastError(static_cast<DWORD>(code)); }
