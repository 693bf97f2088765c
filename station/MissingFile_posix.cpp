/*
 * Tests errno, so it must run before another call changes it.
 */
#include <cerrno>

#include "station/MissingFile.h"

bool lastErrorIsMissingFile() { return errno == ENOENT || errno == ENOTDIR; }
