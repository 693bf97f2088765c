#include "pages/ProductionLog.h"

// Stand-in until the record's own implementation arrives: the pages call it as they will then.
ProductionLog::ProductionLog(std::u16string path) : file(std::move(path)) {}

bool ProductionLog::Append(WriteAttempt, UserPrompts&, OwnerWindow) { return !reported; }
