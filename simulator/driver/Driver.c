/* Kernel-mode driver of the simulated receiver: \Device\qm24msdrv, reachable as \\.\qm24msdrv, answers
 * the channel's buffered I/O-control requests from one ReceiverModel. Built for x86_64 and loaded by
 * Wine's winedevice.exe as a kernel service. */
#include <ddk/wdm.h>

#include "simulator/ReceiverModel.h"

/* One state for the whole driver, shared by every open handle; closing a handle does not reset it. */
static QmReceiver receiver;
/* Requests of several programs may be dispatched at once; the model is not reentrant. */
static KSPIN_LOCK receiverLock;

/* The caller sees these as Win32 errors: a rejected request, for instance, arrives as
   ERROR_NOT_READY from GetLastError. */
static NTSTATUS toNtStatus(QmStatus status) {
    switch (status) {
        case QM_STATUS_OK: return STATUS_SUCCESS;
        case QM_STATUS_REJECTED: return STATUS_DEVICE_NOT_READY;
        case QM_STATUS_INVALID_PARAMETER: return STATUS_INVALID_PARAMETER;
        default: return STATUS_INVALID_DEVICE_REQUEST;
    }
}

/* Returns its own status argument because the IRP may already be freed once IoCompleteRequest has
   been called. For a buffered request, information is the number of bytes copied back to the
   caller. */
static NTSTATUS complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

/* Opening and closing need no work, as no state is kept per handle, but without a handler for it
   the open would fail. */
static NTSTATUS NTAPI openOrClose(PDEVICE_OBJECT device, PIRP irp) {
    (void)device;
    return complete(irp, STATUS_SUCCESS, 0);
}

static NTSTATUS NTAPI deviceControl(PDEVICE_OBJECT device, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
    ULONG inputLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    ULONG outputLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    /* METHOD_BUFFERED: one system buffer holds the input and takes the output. */
    uint8_t* buffer = (uint8_t*)irp->AssociatedIrp.SystemBuffer;
    uint32_t returned = 0;
    QmStatus status;
    KIRQL irql;
    (void)device;
    /* The low two bits of a control code give its transfer method. The other methods pass their
       buffers differently, so SystemBuffer could not be used as below. */
    if ((code & 3) != METHOD_BUFFERED) return complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    /* A missing buffer is acceptable only when both lengths are 0. */
    if (!buffer && (inputLength || outputLength)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
    KeAcquireSpinLock(&receiverLock, &irql);
    /* Input and output are the same memory, so the model has to take what it needs from the
       request before it writes the answer. */
    status = QmReceiver_Handle(&receiver, code, buffer, inputLength, buffer, outputLength, &returned);
    KeReleaseSpinLock(&receiverLock, irql);
    /* Completed after the lock is released, so the lock covers only the model's work. */
    return complete(irp, toNtStatus(status), returned);
}

/* The link goes first, so the name never points to a deleted device. */
static void NTAPI unload(PDRIVER_OBJECT driver) {
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, L"\\DosDevices\\" QM_DRIVER_NAME);
    IoDeleteSymbolicLink(&link);
    if (driver->DeviceObject) IoDeleteDevice(driver->DeviceObject);
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
    UNICODE_STRING name, link;
    PDEVICE_OBJECT device;
    NTSTATUS status;
    (void)registryPath;

    /* The model and its lock are ready before the device exists, so no request can meet them
       uninitialised. */
    QmReceiver_Reset(&receiver);
    KeInitializeSpinLock(&receiverLock);

    RtlInitUnicodeString(&name, L"\\Device\\" QM_DRIVER_NAME);
    status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
    if (!NT_SUCCESS(status)) return status;
    /* This flag governs reads and writes; control requests follow the method bits in their code. */
    device->Flags |= DO_BUFFERED_IO;
    RtlInitUnicodeString(&link, L"\\DosDevices\\" QM_DRIVER_NAME);
    status = IoCreateSymbolicLink(&link, &name);
    if (!NT_SUCCESS(status)) {
        /* A failed DriverEntry gets no unload call, so the device has to be deleted here. */
        IoDeleteDevice(device);
        return status;
    }

    driver->MajorFunction[IRP_MJ_CREATE] = openOrClose;
    driver->MajorFunction[IRP_MJ_CLOSE] = openOrClose;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = deviceControl;
    driver->DriverUnload = unload;
    /* Cleared last, when the handlers are in place, because the flag marks a device that is not
       yet ready to be opened. */
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}
