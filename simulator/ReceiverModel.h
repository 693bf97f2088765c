/* The simulated receiver behind \\.\qm24msdrv: 256 two-byte registers, the receiver count, faults
 * and a log of the requests it answered. Plain C without the C runtime, because the same code runs
 * inside the kernel-mode driver under Wine and, compiled natively, as the tests' receiver double.
 * Nothing here allocates or locks; the driver serialises calls. */
#ifndef QUELM_SIMULATOR_RECEIVER_MODEL_H
#define QUELM_SIMULATOR_RECEIVER_MODEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The driver's name: its service, its device \Device\qm24msdrv and the path programs open,
 * \\.\qm24msdrv. Plain string literals, so that a prefix makes them wide where needed:
 * L"" QM_DEVICE_PATH, u"" QM_DEVICE_PATH. */
#define QM_DRIVER_NAME "qm24msdrv"
#define QM_DEVICE_PATH "\\\\.\\" QM_DRIVER_NAME

/* The driver channel's I/O-control codes: CTL_CODE(FILE_DEVICE_UNKNOWN, function, METHOD_BUFFERED,
 * FILE_ANY_ACCESS) with the functions 0x905 to 0x908, and 0x90F for the simulator's own control. */
#define QM_IOCTL_RECEIVER_COUNT 0x222414u
#define QM_IOCTL_PAIR 0x222418u
#define QM_IOCTL_REGISTER_COMMAND 0x22241Cu
#define QM_IOCTL_REGISTER_READ 0x222420u
#define QM_IOCTL_SIMULATOR_CONTROL 0x22243Cu

#define QM_REGISTER_COUNT 256
/* A configuration block is about 120 requests; this holds dozens of them. */
#define QM_LOG_CAPACITY 4096

/* Byte 0 of a register command. Other codes are logged and change nothing. */
#define QM_REG_CMD_BEGIN 1
#define QM_REG_CMD_READ 3
#define QM_REG_CMD_WRITE 4

/* Fail count meaning "every verification of this register fails". */
#define QM_FAIL_ALWAYS (-1)

typedef enum QmStatus {
    QM_STATUS_OK = 0,
    QM_STATUS_REJECTED,          /* reject mode: the request fails as a refusing driver's would */
    QM_STATUS_INVALID_PARAMETER, /* buffer lengths that do not fit the request */
    QM_STATUS_UNKNOWN_REQUEST    /* an I/O-control code the receiver does not know */
} QmStatus;

typedef enum QmRequestKind { QM_REQUEST_COUNT = 1, QM_REQUEST_PAIR, QM_REQUEST_COMMAND, QM_REQUEST_READ } QmRequestKind;

/* One answered (or rejected) request of the four: the input bytes as received and the bytes
 * returned; a rejected request returns nothing. */
typedef struct QmLogEntry {
    uint8_t kind; /* QmRequestKind */
    uint8_t inputLength;
    uint8_t outputLength;
    uint8_t rejected;
    uint8_t input[4];
    uint8_t output[2];
    uint8_t reserved[2];
} QmLogEntry;

typedef struct QmReceiver {
    uint8_t registers[QM_REGISTER_COUNT][2];
    uint8_t written[QM_REGISTER_COUNT]; /* 1 once a register command has stored into it */
    uint8_t selected;                   /* the register IOCTL_REGISTER_READ returns */
    uint8_t receiverCount;
    uint8_t rejecting;
    int32_t failsLeft[QM_REGISTER_COUNT]; /* read-backs still to alter; QM_FAIL_ALWAYS = all */
    /* The first QM_LOG_CAPACITY requests since the last reset; later ones are only counted. */
    uint32_t logLength;
    uint32_t logDropped;
    QmLogEntry log[QM_LOG_CAPACITY];
} QmReceiver;

/* Registers zero, nothing selected or written, log empty, faults and reject mode off, count 1. */
void QmReceiver_Reset(QmReceiver* receiver);

/* The four requests, with the buffers as the program passes them to DeviceIoControl. On success
 * *returned is the number of output bytes; on failure it is 0 and the output is untouched.
 * Requests with lengths other than COUNT 1/1, PAIR 4/0, COMMAND 4/0 and READ 2/2 are refused with
 * QM_STATUS_INVALID_PARAMETER and not logged: they are not requests of the channel at all. In reject
 * mode well-formed requests are logged as received, marked rejected, and have no effect. */
QmStatus QmReceiver_ReceiverCount(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                                  uint32_t outputLength, uint32_t* returned);
QmStatus QmReceiver_Pair(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength, uint32_t outputLength);
QmStatus QmReceiver_RegisterCommand(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength,
                                    uint32_t outputLength);
QmStatus QmReceiver_RegisterRead(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                                 uint32_t outputLength, uint32_t* returned);

/* Any I/O-control request, dispatched by code, the control request included. Input and output may
 * be the same buffer (METHOD_BUFFERED); the input is read before any output is written. */
QmStatus QmReceiver_Handle(QmReceiver* receiver, uint32_t code, const uint8_t* input, uint32_t inputLength,
                           uint8_t* output, uint32_t outputLength, uint32_t* returned);

/* The control request: a QmControlRequest in, the command's answer out. It works in reject mode
 * too and is never logged. */
typedef enum QmControlCommand {
    QM_CONTROL_RESET = 1,
    QM_CONTROL_SET_COUNT,      /* first = receiver count, 0..255 */
    QM_CONTROL_SET_FAIL,       /* first = register, second = verifications to fail or QM_FAIL_ALWAYS */
    QM_CONTROL_SET_REJECT,     /* first = 1 on, 0 off */
    QM_CONTROL_READ_LOG,       /* out: QmLogHeader, then the entries from index first that fit */
    QM_CONTROL_READ_REGISTERS, /* out: QmRegisterFile */
    /* first = oldest entries to forget, second = dropped requests to forget: what a READ_LOG returned, so a
     * harness can read as it goes for longer than the log holds. Later requests, registers, faults, count
     * and reject mode stay. */
    QM_CONTROL_FORGET_LOG
} QmControlCommand;

typedef struct QmControlRequest {
    uint32_t command; /* QmControlCommand */
    int32_t first;
    int32_t second;
} QmControlRequest;

typedef struct QmLogHeader {
    uint32_t length;  /* entries logged since reset */
    uint32_t dropped; /* requests after a full log, not kept */
    uint32_t first;   /* index of the first entry that follows */
    uint32_t count;   /* entries that follow the header */
} QmLogHeader;

typedef struct QmRegisterFile {
    uint8_t values[QM_REGISTER_COUNT][2];
    uint8_t written[QM_REGISTER_COUNT];
} QmRegisterFile;

QmStatus QmReceiver_Control(QmReceiver* receiver, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                            uint32_t outputLength, uint32_t* returned);

/* Longest line the formatters below write, with its terminating zero. */
#define QM_LINE_CAPACITY 40

/* The entry's lines as `quelmtool block` prints them: "send: COMMAND 04 1f 5a 4d" and, when the
 * request returned bytes, "recv: READ 5a 4d" (lower-case hex, single blanks, no line ends).
 * Returns the number of lines written: 1 or 2. */
int QmLogEntry_Format(const QmLogEntry* entry, char send[QM_LINE_CAPACITY], char receive[QM_LINE_CAPACITY]);

/* "reg 1f: 5a 4d" */
void QmRegister_Format(uint8_t address, const uint8_t value[2], char line[QM_LINE_CAPACITY]);

#ifdef __cplusplus
}
#endif

#endif
