#include "pages/ProductionLog.h"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/win32/WideText.h"

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

LocalTime localTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

std::u16string computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) return u"";
    return fromWide(name).substr(0, length);
}

}  // namespace

ProductionLog::ProductionLog(std::u16string path, const MessageTexts& texts, RecordSink* store)
    : recordPath(std::move(path)),
      // A new file starts with UTF-8's byte-order mark and the header; the lines carry a sequence number
      // when the station has a store.
      files(recordPath, RecordSideFilePath(recordPath), std::string(Utf8Bom) + ProductionHeaderLine(store != nullptr)),
      queue(files, texts),
      store(store) {}

void ProductionLog::Start(UserPrompts& prompts, OwnerWindow owner) { queue.Flush(prompts, owner); }

bool ProductionLog::Append(WriteAttempt attempt, UserPrompts& prompts, OwnerWindow owner) {
    // Stamped and made into its line now: a line kept for later still tells when its attempt happened.
    attempt.time = localTime();
    attempt.computer = computerName();
    const std::optional<uint64_t> number = store ? store->Number() : std::nullopt;
    if (number) store->Send(attempt, *number);
    return queue.Add(FormatProductionLine(attempt, number), prompts, owner);
}

void ProductionLog::Close(UserPrompts& prompts, OwnerWindow owner) { queue.Close(prompts, owner); }
