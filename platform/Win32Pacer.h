// Pacer on Windows: Sleep and GetLocalTime.
#pragma once

#include "Pacer.h"

class Win32Pacer : public Pacer {
public:
    void sleep(uint32_t milliseconds) override;
    LocalDate today() override;
};
