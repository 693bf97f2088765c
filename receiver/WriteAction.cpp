#include "receiver/WriteAction.h"

#include <algorithm>
#include <optional>

#include "model/ModelTableFile.h"
#include "receiver/CodeWriter.h"
#include "receiver/HidDevice.h"

namespace {

// A list entry as the action knows it: its text and, when a slot holds that name, the model's id. Every
// 16-bit value is a legal id (an empty id attribute loads as 0), so "not found" is carried beside the id,
// never as an id, and reaches the writer only as UnknownModelId, which no slot can match.
struct ChosenModel {
    std::u16string name;
    std::optional<uint16_t> id;
    uint16_t workmode = 0;
};

ChosenModel lookUp(CodeWriter& writer, const ModelTable& models, const std::u16string& name) {
    ChosenModel chosen{name, std::nullopt, 0};
    const int slot = writer.FindModelByName(name.c_str());
    if (slot >= 0) {
        const ST_MODEL_CODE& code = models.slots[static_cast<size_t>(slot)];
        chosen.id = code.id;
        chosen.workmode = code.workmode;
    }
    return chosen;
}

int32_t writerId(const ChosenModel& model) { return model.id ? int32_t{*model.id} : UnknownModelId; }

// Between the user's Yes and the block: the serial number is saved before it is written, and a write whose
// counter cannot be saved is refused with the reason and what to do. Then the question's box is painted over.
class SerialGate final : public BlockGate {
public:
    SerialGate(WriteServices& services, WritePageSide& page) : services(services), page(page) {}

    bool MayWriteBlock() override {
        if (const std::optional<std::u16string> refusal = services.counter.Reserve()) {
            services.prompts.showMessage(page.Owner(), ApplicationName, *refusal, PromptIcon::Warning);
            return false;
        }
        page.Redraw();
        return true;
    }

private:
    WriteServices& services;
    WritePageSide& page;
};

WriteOutcome outcomeOf(int result, const CodeWriter::BlockReport& block) {
    if (result == CodeWriter::Written) return WriteOutcome::Done;
    if (result == CodeWriter::Failed) return WriteOutcome::Failed;
    return block.refused ? WriteOutcome::Refused : WriteOutcome::Declined;
}

// Everything after the block: the record, the pause, the counter and the face. The record is written
// before the face, so that the face never shows for a write the record lacks. The file holds the advanced
// counter since before the block; a block that did not complete gives its serial number back.
void finishWrite(WriteServices& services, WritePageSide& page, int result, const CodeWriter& writer,
                 WriteAttempt attempt) {
    if (result != CodeWriter::Written) {
        if (const std::optional<std::u16string> text = services.counter.Release())
            services.prompts.showMessage(page.Owner(), ApplicationName, *text, PromptIcon::Warning);
    }
    const CodeWriter::BlockReport& block = writer.lastBlock();
    // The serial the block carried: taken past the gate, which may have moved the counter to a new lease.
    attempt.serial = services.models.rfidCounter;
    attempt.dateWritten = block.started ? block.date : services.pacer.today();
    attempt.failedRegister = block.failedRegister;
    attempt.outcome = outcomeOf(result, block);
    services.recorder.Record(std::move(attempt));
    if (result == CodeWriter::Written) {
        services.pacer.sleep(AfterWriteMs);
        services.counter.Commit();
        page.ShowFace(WriteFace::Succeeded);
    } else if (result == CodeWriter::Failed) {
        page.ShowFace(WriteFace::WriteFailed);
    }
    if (page.IsWriting()) page.SetWriting(false);
}

// The first steps of both pages: a receiver, the driver, and only one receiver on it. False when the action
// stops; the channel is then closed again.
bool openForOneReceiver(WriteServices& services, WritePageSide& page, bool receiverPresent) {
    if (page.IsWriting()) page.SetWriting(false);
    if (!receiverPresent || !services.channel.Open().open) {
        page.ShowFace(WriteFace::WriteFailed);
        return false;
    }
    if (services.channel.QueryReceiverCount() > 1) {
        page.ShowFace(WriteFace::SeveralReceivers);
        services.channel.Close();
        return false;
    }
    return true;
}

}  // namespace

bool WorkModeAllowed(HidInterfaces& hidInterfaces, uint16_t workmode) {
    CHidDevice hid(hidInterfaces);
    const auto oneOf = [&](std::initializer_list<uint16_t> allowed) {
        return std::find(allowed.begin(), allowed.end(), workmode) != allowed.end();
    };
    if (hid.HasReceiver05D8()) return oneOf({0xA3, 0xA4, 0xA5, 0xA6, 0xA9, 0xE6});
    if (hid.HasReceiver0538() || hid.HasReceiver05DA()) return oneOf({0xA0, 0xA1, 0xA2});
    return true;  // 1BCF receivers take every model
}

void StartSingleWrite(WriteServices& services, WritePageSide& page, bool receiverPresent,
                      const std::u16string& selected) {
    if (!openForOneReceiver(services, page, receiverPresent)) return;
    SerialGate gate(services, page);
    CodeWriter writer(services.models, services.channel, services.pacer, services.prompts, &gate);
    const ChosenModel model = lookUp(writer, services.models, selected);
    if (!WorkModeAllowed(services.hidInterfaces, model.workmode)) {
        page.ShowFace(WriteFace::ModelUnsupported);
        services.channel.Close();
        return;
    }
    page.SetWriting(true);
    CHidDevice hid(services.hidInterfaces);
    const bool oldPair = hid.HasVid04FCReceiver();
    WriteAttempt attempt;
    attempt.page = u"2.4G";
    attempt.models = {{model.name, model.id}};
    attempt.pair = oldPair ? IdentifierPair::Old : IdentifierPair::New;
    attempt.receiver = hid.SupportedReceiverId();
    // The Old pair's question has no owner: so it was on the receivers that take the Old pair.
    const int result = oldPair ? writer.WriteModelCode(nullptr, writerId(model), IdentifierPair::Old)
                               : writer.WriteModelCode(page.Owner(), writerId(model), IdentifierPair::New);
    services.channel.Close();
    finishWrite(services, page, result, writer, std::move(attempt));
}

void StartGroupWrite(WriteServices& services, WritePageSide& page, bool receiverPresent,
                     const std::vector<std::u16string>& selected) {
    if (!openForOneReceiver(services, page, receiverPresent)) return;
    if (selected.empty()) {
        page.ShowFace(WriteFace::NoModelChosen);
        services.channel.Close();
        return;
    }
    SerialGate gate(services, page);
    CodeWriter writer(services.models, services.channel, services.pacer, services.prompts, &gate);
    std::vector<ChosenModel> models;
    for (const std::u16string& name : selected) models.push_back(lookUp(writer, services.models, name));
    CHidDevice hid(services.hidInterfaces);
    if (hid.HasVid04FCReceiver()) {
        page.ShowFace(WriteFace::ReceiverUnsupported);
        services.channel.Close();
        return;
    }
    page.SetWriting(true);
    // Lives for this action only.
    std::vector<int32_t> ids;
    WriteAttempt attempt;
    attempt.page = u"T6";
    for (const ChosenModel& model : models) {
        ids.push_back(writerId(model));
        attempt.models.push_back({model.name, model.id});
    }
    attempt.pair = IdentifierPair::New;
    attempt.receiver = hid.SupportedReceiverId();
    const int result = writer.WriteModelGroup(page.Owner(), ids.data(), static_cast<int>(ids.size()));
    services.channel.Close();
    finishWrite(services, page, result, writer, std::move(attempt));
}
