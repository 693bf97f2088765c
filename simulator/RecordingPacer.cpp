/*
 * Turns a wait into one transcript line: 250 gives "sleep: 250".
 */
#include "simulator/RecordingPacer.h"

void RecordingPacer::sleep(uint32_t milliseconds) { record("sleep: " + std::to_string(milliseconds)); }
