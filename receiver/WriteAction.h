// The action of the two code-writing pages, from the press of their button to the face that tells the
// outcome: the checks in their order, the write, the serial counter and the production record. The pages
// give it their list's selection and their side (faces, the button's look, the owner of their questions).
#pragma once

#include <string>
#include <vector>

#include "model/CounterStore.h"
#include "model/ModelTable.h"
#include "platform/HidInterfaces.h"
#include "platform/Pacer.h"
#include "platform/UserPrompts.h"
#include "receiver/DriverChannel.h"
#include "receiver/ProductionRecord.h"

// The message faces a write action ends with.
enum class WriteFace { Succeeded, SeveralReceivers, ModelUnsupported, WriteFailed, NoModelChosen, ReceiverUnsupported };

class WritePageSide {
public:
    virtual ~WritePageSide() = default;
    // Modal: returns when the operator has closed the face.
    virtual void ShowFace(WriteFace face) = 0;
    // The action button's checked look (its pressed picture and the "writing" caption).
    virtual void SetWriting(bool writing) = 0;
    virtual bool IsWriting() const = 0;
    // Paints the window again at once: a question that has just closed would otherwise stay on the screen
    // for the whole write, which keeps the thread from painting.
    virtual void Redraw() = 0;
    // The page, as the owner of the questions and messages it owns.
    virtual OwnerWindow Owner() = 0;
};

// Where each write attempt that reached the driver goes: the production record.
class AttemptRecorder {
public:
    virtual ~AttemptRecorder() = default;
    virtual void Record(WriteAttempt attempt) = 0;
};

struct WriteServices {
    ModelTable& models;
    HidInterfaces& hidInterfaces;
    DriverChannel& channel;
    Pacer& pacer;
    UserPrompts& prompts;
    CounterStore& counter;
    AttemptRecorder& recorder;
};

// The pause between a verified block and the success face.
constexpr uint32_t AfterWriteMs = 1000;

// The single write page: selected is the text of the list's current selection, empty when none.
void StartSingleWrite(WriteServices& services, WritePageSide& page, bool receiverPresent,
                      const std::u16string& selected);
// The multi write page: selected holds the texts of the selected entries in list order.
void StartGroupWrite(WriteServices& services, WritePageSide& page, bool receiverPresent,
                     const std::vector<std::u16string>& selected);

// Whether a model of this work mode may be written alone into the receivers attached.
bool WorkModeAllowed(HidInterfaces& hidInterfaces, uint16_t workmode);
