// Pacer on Windows: Sleep and GetLocalTime.
#pragma once

#include "platform/Pacer.h"

class Win32Pacer : public Pacer {
public:
    void sleep(uint32_t milliseconds) override;
    LocalDate today() override;
};
