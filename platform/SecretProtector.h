// Seals a secret so that only this computer can open it again (DPAPI with the machine's key on Windows): the
// station's store password is kept sealed in its settings file, never in clear.
#pragma once

#include <optional>
#include <string>

class SecretProtector {
public:
    virtual ~SecretProtector() = default;
    // The sealed bytes; nothing when the system refuses.
    virtual std::optional<std::string> Protect(const std::string& secret) const = 0;
    // The secret back; nothing when the bytes were not sealed here, or were changed since.
    virtual std::optional<std::string> Unprotect(const std::string& sealed) const = 0;
};
