// Pacer on the native build: the C library's sleep and local calendar.
#pragma once

#include "platform/Pacer.h"

class PosixPacer : public Pacer {
public:
    void sleep(uint32_t milliseconds) override;
    LocalDate today() override;
};
