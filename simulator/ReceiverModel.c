/*
 * Answers the driver's I/O-control requests from one in-memory QmReceiver. QmReceiver_Handle picks
 * the function by code; each channel request then checks its buffer lengths, enters the log, and
 * only after that meets the reject test and touches state. A register is read in two steps: a read
 * command stores its address in selected, and the next register read answers from there. Control
 * requests take a separate path that neither logs nor heeds reject mode. QmReceiver_Reset has to
 * run before anything else, since the other functions rely on valid lengths, flags and fault
 * counts. The formatters at the end work on entries and values alone.
 */
#include "simulator/ReceiverModel.h"

void QmReceiver_Reset(QmReceiver* receiver) {
    int i;
    for (i = 0; i < QM_REGISTER_COUNT; ++i) {
        receiver->registers[i][0] = 0;
        receiver->registers[i][1] = 0;
        receiver->written[i] = 0;
        receiver->failsLeft[i] = 0;
    }
    receiver->selected = 0;
    receiver->receiverCount = 1;
    receiver->rejecting = 0;
    /* Setting the length to zero is enough to empty the log: entries at or beyond logLength are
       not handed out, and logRequest fills an entry again before it counts as answered. */
    receiver->logLength = 0;
    receiver->logDropped = 0;
}

/* Records the request before it is answered; returns the entry to complete, or 0 when the log is
 * full. */
static QmLogEntry* logRequest(QmReceiver* receiver, QmRequestKind kind, const uint8_t* input, uint32_t inputLength) {
    QmLogEntry* entry;
    uint32_t i;
    /* A full log keeps its oldest entries and only counts the newcomers. Once forgetLog has made
       room, logging resumes behind the entries that stayed. */
    if (receiver->logLength == QM_LOG_CAPACITY) {
        ++receiver->logDropped;
        return 0;
    }
    entry = &receiver->log[receiver->logLength++];
    entry->kind = (uint8_t)kind;
    entry->inputLength = (uint8_t)inputLength;
    entry->outputLength = 0;
    /* Taken at arrival, so switching reject mode later does not change how earlier entries are
       marked. */
    entry->rejected = receiver->rejecting;
    /* The unused tail is zeroed because the slot may hold bytes of an earlier entry. A one-byte
       count request 01 is kept as 01 00 00 00 with inputLength 1. */
    for (i = 0; i < sizeof entry->input; ++i) entry->input[i] = i < inputLength ? input[i] : 0;
    entry->output[0] = entry->output[1] = 0;
    return entry;
}

static void logOutput(QmLogEntry* entry, const uint8_t* output, uint32_t length) {
    uint32_t i;
    /* No entry means the log was full; the caller still gets its answer, only the record of it is
       missing. */
    if (!entry) return;
    entry->outputLength = (uint8_t)length;
    /* entry->output holds two bytes, so length must not exceed 2; the callers pass 1 and 2. */
    for (i = 0; i < length; ++i) entry->output[i] = output[i];
}

QmStatus QmReceiver_ReceiverCount(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                                  uint32_t outputLength, uint32_t* returned) {
    QmLogEntry* entry;
    *returned = 0;
    if (inputLength != 1 || outputLength != 1) return QM_STATUS_INVALID_PARAMETER;
    entry = logRequest(receiver, QM_REQUEST_COUNT, input, inputLength);
    /* Leaving here keeps the entry's outputLength at 0, which is how a rejected request shows that
       it returned nothing. */
    if (receiver->rejecting) return QM_STATUS_REJECTED;
    output[0] = receiver->receiverCount;
    *returned = 1;
    logOutput(entry, output, 1);
    return QM_STATUS_OK;
}

QmStatus QmReceiver_Pair(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength, uint32_t outputLength) {
    if (inputLength != 4 || outputLength != 0) return QM_STATUS_INVALID_PARAMETER;
    logRequest(receiver, QM_REQUEST_PAIR, input, inputLength);
    /* Pairing happens between receiver and device; the simulation only records that it was asked. */
    return receiver->rejecting ? QM_STATUS_REJECTED : QM_STATUS_OK;
}

QmStatus QmReceiver_RegisterCommand(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength,
                                    uint32_t outputLength) {
    uint8_t address;
    if (inputLength != 4 || outputLength != 0) return QM_STATUS_INVALID_PARAMETER;
    logRequest(receiver, QM_REQUEST_COMMAND, input, inputLength);
    if (receiver->rejecting) return QM_STATUS_REJECTED;
    /* A byte address spans 0 to 255, exactly the QM_REGISTER_COUNT registers, so no range check is
       needed. A larger address type or a smaller register file would need one. */
    address = input[1];
    switch (input[0]) {
        case QM_REG_CMD_WRITE:
            /* The input 04 1f 5a 4d stores 5a 4d in register 1f. The selection stays as it was, so
               reading the value back takes a read command for 1f first. */
            receiver->registers[address][0] = input[2];
            receiver->registers[address][1] = input[3];
            receiver->written[address] = 1;
            break;
        /* Only the address is remembered; the data travels with the following register read, and
           input[2] and input[3] are ignored. */
        case QM_REG_CMD_READ: receiver->selected = address; break;
        default: break; /* BEGIN opens a block on a real receiver; it changes no register */
    }
    return QM_STATUS_OK;
}

QmStatus QmReceiver_RegisterRead(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                                 uint32_t outputLength, uint32_t* returned) {
    QmLogEntry* entry;
    int32_t* failsLeft;
    uint8_t first, second;
    *returned = 0;
    if (inputLength != 2 || outputLength != 2) return QM_STATUS_INVALID_PARAMETER;
    /* The input must be logged before output is written, because both may be the same buffer. Its
       two bytes are recorded but do not choose the register. */
    entry = logRequest(receiver, QM_REQUEST_READ, input, inputLength);
    if (receiver->rejecting) return QM_STATUS_REJECTED;
    /* The selection does not advance, so repeated reads return the same register until another
       read command arrives. */
    first = receiver->registers[receiver->selected][0];
    second = receiver->registers[receiver->selected][1];
    failsLeft = &receiver->failsLeft[receiver->selected];
    /* A fault alters the answer and not the register. With 5a 4d stored and a fail count of 2, two
       reads return 5a b2 and the third returns 5a 4d. A negative count is not decremented, so it
       lasts until it is set anew or the receiver is reset. */
    if (*failsLeft != 0) {
        /* Every bit flipped: differs from the stored byte whatever it is. */
        second = (uint8_t)~second;
        if (*failsLeft > 0) --*failsLeft;
    }
    output[0] = first;
    output[1] = second;
    *returned = 2;
    /* The log receives the bytes as sent, altered ones included. */
    logOutput(entry, output, 2);
    return QM_STATUS_OK;
}

static QmStatus readLog(const QmReceiver* receiver, uint32_t first, uint8_t* output, uint32_t outputLength,
                        uint32_t* returned) {
    QmLogHeader header;
    uint32_t room, i;
    const uint8_t* bytes;
    /* Also keeps the subtraction for room below from wrapping around. */
    if (outputLength < sizeof header) return QM_STATUS_INVALID_PARAMETER;
    header.length = receiver->logLength;
    header.dropped = receiver->logDropped;
    /* An index past the end becomes logLength, which gives a header with count 0 instead of an
       error, so a reader can poll from where it stopped. */
    header.first = first < receiver->logLength ? first : receiver->logLength;
    /* Only whole entries are returned. The header takes 16 bytes and an entry 12, so a 100-byte
       buffer has room for (100 - 16) / 12 = 7 entries. */
    room = (outputLength - (uint32_t)sizeof header) / (uint32_t)sizeof(QmLogEntry);
    header.count = receiver->logLength - header.first;
    if (header.count > room) header.count = room;
    bytes = (const uint8_t*)&header;
    /* Copied byte by byte, which needs neither the C runtime nor any alignment of the output
       buffer. */
    for (i = 0; i < sizeof header; ++i) output[i] = bytes[i];
    bytes = (const uint8_t*)&receiver->log[header.first];
    for (i = 0; i < header.count * sizeof(QmLogEntry); ++i) output[sizeof header + i] = bytes[i];
    *returned = (uint32_t)sizeof header + header.count * (uint32_t)sizeof(QmLogEntry);
    return QM_STATUS_OK;
}

/* The requests that came after a read stay, moved to the front. */
static QmStatus forgetLog(QmReceiver* receiver, int32_t entries, int32_t dropped) {
    uint32_t i;
    /* Everything is checked before anything changes, so a refused call leaves the log as it was.
       The sign tests come first because a negative number cast to unsigned would turn into a huge
       one. */
    if (entries < 0 || (uint32_t)entries > receiver->logLength || dropped < 0 ||
        (uint32_t)dropped > receiver->logDropped)
        return QM_STATUS_INVALID_PARAMETER;
    /* Going upwards is safe for the overlapping ranges, as each target lies at or before its
       source. Forgetting 7 of 10 entries moves 7, 8 and 9 to 0, 1 and 2. */
    for (i = (uint32_t)entries; i < receiver->logLength; ++i) receiver->log[i - (uint32_t)entries] = receiver->log[i];
    receiver->logLength -= (uint32_t)entries;
    /* Subtracted and not cleared, so that requests dropped since the reader's last look stay
       counted. */
    receiver->logDropped -= (uint32_t)dropped;
    return QM_STATUS_OK;
}

static QmStatus readRegisters(const QmReceiver* receiver, uint8_t* output, uint32_t outputLength, uint32_t* returned) {
    /* QmRegisterFile consists of bytes only, so it can be laid over a buffer of any alignment. It
       takes 512 + 256 = 768 bytes, and a shorter buffer is refused instead of being filled in
       part. */
    QmRegisterFile* file = (QmRegisterFile*)output;
    int i;
    if (outputLength < sizeof *file) return QM_STATUS_INVALID_PARAMETER;
    for (i = 0; i < QM_REGISTER_COUNT; ++i) {
        file->values[i][0] = receiver->registers[i][0];
        file->values[i][1] = receiver->registers[i][1];
        file->written[i] = receiver->written[i];
    }
    *returned = sizeof *file;
    return QM_STATUS_OK;
}

QmStatus QmReceiver_Control(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                            uint32_t outputLength, uint32_t* returned) {
    QmControlRequest request;
    uint8_t* bytes = (uint8_t*)&request;
    uint32_t i;
    *returned = 0;
    if (inputLength != sizeof request) return QM_STATUS_INVALID_PARAMETER;
    /* Copied first: with buffered I/O the answer overwrites the request. */
    for (i = 0; i < sizeof request; ++i) bytes[i] = input[i];
    switch (request.command) {
        case QM_CONTROL_RESET: QmReceiver_Reset(receiver); return QM_STATUS_OK;
        case QM_CONTROL_SET_COUNT:
            /* The limits are those of the uint8_t it is stored in; without them 256 would turn
               into 0. Zero itself is allowed and stands for no receiver. */
            if (request.first < 0 || request.first > 255) return QM_STATUS_INVALID_PARAMETER;
            receiver->receiverCount = (uint8_t)request.first;
            return QM_STATUS_OK;
        case QM_CONTROL_SET_FAIL:
            /* The register is used as an index, so it must be below 256. A second value of 0
               removes a fault, and QM_FAIL_ALWAYS is the only negative one accepted. */
            if (request.first < 0 || request.first >= QM_REGISTER_COUNT || request.second < QM_FAIL_ALWAYS)
                return QM_STATUS_INVALID_PARAMETER;
            receiver->failsLeft[request.first] = request.second;
            return QM_STATUS_OK;
        case QM_CONTROL_SET_REJECT:
            /* Held to 0 or 1 because logRequest copies the flag into each entry as its rejected
               mark. */
            if (request.first != 0 && request.first != 1) return QM_STATUS_INVALID_PARAMETER;
            receiver->rejecting = (uint8_t)request.first;
            return QM_STATUS_OK;
        case QM_CONTROL_READ_LOG:
            if (request.first < 0) return QM_STATUS_INVALID_PARAMETER;
            return readLog(receiver, (uint32_t)request.first, output, outputLength, returned);
        case QM_CONTROL_READ_REGISTERS: return readRegisters(receiver, output, outputLength, returned);
        case QM_CONTROL_FORGET_LOG: return forgetLog(receiver, request.first, request.second);
        default: return QM_STATUS_INVALID_PARAMETER;
    }
}

QmStatus QmReceiver_Handle(QmReceiver* receiver, uint32_t code, const uint8_t* input, uint32_t inputLength,
                           uint8_t* output, uint32_t outputLength, uint32_t* returned) {
    *returned = 0;
    /* *returned is already zero here, which covers the pair and register commands: they have no
       such parameter and return no bytes. */
    switch (code) {
        case QM_IOCTL_RECEIVER_COUNT:
            return QmReceiver_ReceiverCount(receiver, input, inputLength, output, outputLength, returned);
        case QM_IOCTL_PAIR: return QmReceiver_Pair(receiver, input, inputLength, outputLength);
        case QM_IOCTL_REGISTER_COMMAND: return QmReceiver_RegisterCommand(receiver, input, inputLength, outputLength);
        case QM_IOCTL_REGISTER_READ:
            return QmReceiver_RegisterRead(receiver, input, inputLength, output, outputLength, returned);
        case QM_IOCTL_SIMULATOR_CONTROL:
            return QmReceiver_Control(receiver, input, inputLength, output, outputLength, returned);
        default: return QM_STATUS_UNKNOWN_REQUEST;
    }
}

/* Appends text at *at; the callers' lines are far shorter than QM_LINE_CAPACITY. */
static void append(char* line, int* at, const char* text) {
    while (*text) line[(*at)++] = *text++;
    /* *at rests on the terminating zero, so the next append overwrites it and the line is a valid
       string after each step. */
    line[*at] = 0;
}

static void appendHex(char* line, int* at, uint8_t value) {
    static const char digits[] = "0123456789abcdef";
    /* The blank comes first, so callers add no separators: 0x1f appends " 1f". */
    line[(*at)++] = ' ';
    line[(*at)++] = digits[value >> 4];
    line[(*at)++] = digits[value & 15];
    line[*at] = 0;
}

static const char* kindName(uint8_t kind) {
    switch (kind) {
        case QM_REQUEST_COUNT: return "COUNT";
        case QM_REQUEST_PAIR: return "PAIR";
        case QM_REQUEST_COMMAND: return "COMMAND";
        case QM_REQUEST_READ: return "READ";
        /* The kind is a plain byte, so a value outside the enumeration still gets a printable
           name. */
        default: return "?";
    }
}

int QmLogEntry_Format(const QmLogEntry* entry, char send[QM_LINE_CAPACITY], char receive[QM_LINE_CAPACITY]) {
    int at = 0, i;
    append(send, &at, "send: ");
    append(send, &at, kindName(entry->kind));
    /* The second bound protects the four-byte array, since inputLength is a byte that could say
       more. The longest line, a command with four bytes, takes 13 + 4 * 3 = 25 characters plus the
       zero. */
    for (i = 0; i < entry->inputLength && i < 4; ++i) appendHex(send, &at, entry->input[i]);
    at = 0;
    /* Leaves an empty string when there is no second line, so the buffer is valid whichever count
       is returned. */
    receive[0] = 0;
    if (entry->outputLength == 0) return 1;
    append(receive, &at, "recv: ");
    append(receive, &at, kindName(entry->kind));
    for (i = 0; i < entry->outputLength && i < 2; ++i) appendHex(receive, &at, entry->output[i]);
    return 2;
}

void QmRegister_Format(uint8_t address, const uint8_t value[2], char line[QM_LINE_CAPACITY]) {
    int at = 0;
    append(line, &at, "reg");
    appendHex(line, &at, address);
    append(line, &at, ":");
    appendHex(line, &at, value[0]);
    appendHex(line, &at, value[1]);
}
