// Why a call to the serial store failed, as the driver told it: what an operator reads.
#pragma once

#include <string>

struct StoreError {
    std::string state;  // SQLSTATE of the first diagnostic record ("08001"), or empty for a refusal of our own
    std::string text;   // the records' texts, UTF-8, without the driver's boilerplate
};
