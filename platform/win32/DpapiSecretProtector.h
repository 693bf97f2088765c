// SecretProtector on Windows: CryptProtectData with the machine's key, so that any account on this computer
// (the elevated program, the installer) opens what another sealed, and no other computer does.
#pragma once

#include "platform/SecretProtector.h"

class DpapiSecretProtector final : public SecretProtector {
public:
    std::optional<std::string> Protect(const std::string& secret) const override;
    std::optional<std::string> Unprotect(const std::string& sealed) const override;
};
