#include "platform/win32/DpapiSecretProtector.h"

// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include <cstdint>

namespace {

// Both calls fail rather than show a prompt: the installer and the program may run with no one at the screen.
constexpr DWORD Flags = CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN;

struct OutputBlob {
    DATA_BLOB blob{0, nullptr};
    OutputBlob() = default;
    OutputBlob(const OutputBlob&) = delete;
    OutputBlob& operator=(const OutputBlob&) = delete;
    ~OutputBlob() {
        if (!blob.pbData) return;
        // It may hold the secret in clear.
        SecureZeroMemory(blob.pbData, blob.cbData);
        LocalFree(blob.pbData);
    }
    std::string bytes() const { return std::string(reinterpret_cast<const char*>(blob.pbData), blob.cbData); }
};

// A DATA_BLOB counts its bytes in a DWORD; on 32-bit Windows every string fits.
bool fitsInBlob(const std::string& bytes) {
    if constexpr (sizeof(size_t) > sizeof(DWORD)) return bytes.size() <= MAXDWORD;
    return true;
}

DATA_BLOB inputOf(const std::string& bytes) {
    return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

std::optional<std::string> DpapiSecretProtector::Protect(const std::string& secret) const {
    if (!fitsInBlob(secret)) return std::nullopt;
    DATA_BLOB input = inputOf(secret);
    OutputBlob output;
    if (!CryptProtectData(&input, L"QuelmPair station", nullptr, nullptr, nullptr, Flags, &output.blob))
        return std::nullopt;
    return output.bytes();
}

std::optional<std::string> DpapiSecretProtector::Unprotect(const std::string& sealed) const {
    if (!fitsInBlob(sealed)) return std::nullopt;
    DATA_BLOB input = inputOf(sealed);
    OutputBlob output;
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, Flags, &output.blob)) return std::nullopt;
    return output.bytes();
}
