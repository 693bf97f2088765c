// A SecretProtector double for the portable tests: seals with a key of its own, as DPAPI seals with the
// computer's, so a protector with another key (another computer) or a changed blob opens nothing. Not
// cryptography: the secret is mixed with the key and checked on the way back, never kept in clear.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/SecretProtector.h"

class KeyedSecretProtector final : public SecretProtector {
public:
    explicit KeyedSecretProtector(uint8_t key = 0x5A) : key(key) {}

    std::optional<std::string> Protect(const std::string& secret) const override {
        if (refuse) return std::nullopt;
        std::string sealed = "SEAL";
        sealed += static_cast<char>(key);
        for (size_t k = 0; k < secret.size(); ++k) sealed += static_cast<char>(secret[k] ^ mask(k));
        sealed += static_cast<char>(sum(secret));
        return sealed;
    }
    std::optional<std::string> Unprotect(const std::string& sealed) const override {
        if (sealed.size() < 6 || sealed.compare(0, 4, "SEAL") != 0 || static_cast<uint8_t>(sealed[4]) != key)
            return std::nullopt;
        std::string secret;
        for (size_t k = 5; k + 1 < sealed.size(); ++k) secret += static_cast<char>(sealed[k] ^ mask(k - 5));
        if (static_cast<char>(sum(secret)) != sealed.back()) return std::nullopt;
        return secret;
    }

    bool refuse = false;  // Protect fails, as a system without its key store would

private:
    char mask(size_t at) const { return static_cast<char>(key + 0x3D * (at + 1)); }
    static uint8_t sum(const std::string& bytes) {
        uint8_t total = 0x11;
        for (const char c : bytes) total = static_cast<uint8_t>(total * 31 + static_cast<uint8_t>(c));
        return total;
    }
    uint8_t key;
};
