/*
 * Turns one model id, or several that are to share a receiver, into a configuration block and
 * writes it register by register. WriteModelCode and WriteModelGroup look up the models and ask
 * the user, then the gate, and hand the values to WriteConfigBlock, which stops at the first
 * register that does not verify. Registers written before that stop are not put back. All three
 * clear the shared report in block before they fill it, so it describes the latest attempt only.
 * The serial comes from table.rfidCounter, which this code reads but does not advance.
 */
#include "receiver/CodeWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "text/Ascii.h"
#include "text/CodePages.h"

namespace {

constexpr int MaxStringBytes = 30;
constexpr uint16_t GroupRefusedId = 0x2600;
// One bit above the classes 0 to 10, so it survives the OR in WriteModelGroup: valid classes
// combine to 15 at most, and 16 stays visible.
constexpr unsigned InvalidClass = 16;

uint8_t high(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t low(uint16_t value) { return static_cast<uint8_t>(value & 0xFF); }
uint8_t complement(uint8_t value) { return static_cast<uint8_t>(0xFF - value); }

// "%04x", or "????" for an id that stands for no model at all.
std::u16string idText(int32_t id) {
    if (id < 0 || id > 0xFFFF) return u"????";
    char text[8];
    snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
    return asciiText(text);
}

bool anyOf(const int32_t* ids, int count, std::initializer_list<int32_t> wanted) {
    for (int k = 0; k < count; ++k)
        for (int32_t w : wanted)
            if (ids[k] == w) return true;
    return false;
}

}  // namespace

void CodeWriter::invalidDeviceId(OwnerWindow owner) {
    prompts.showMessage(owner, u"Warning", u"   Invalid Device ID  ", PromptIcon::Warning);
}

bool CodeWriter::passGate() {
    // With no gate set, every write may go ahead. A refusal is noted so that the Declined answer
    // is not taken for the user's No.
    if (!gate || gate->MayWriteBlock()) return true;
    block.refused = true;
    return false;
}

int CodeWriter::FindModelById(int32_t id) {
    for (int slot = 0; slot < ModelTable::SlotCount; ++slot) {
        const ST_MODEL_CODE& code = table.slots[static_cast<size_t>(slot)];
        // Only slots marked as loaded count; with the same id in two of them, the lower slot wins.
        if (code.marker == ModelTable::LoadedModelMarker && code.id == id) return slot;
    }
    invalidDeviceId(nullptr);
    return -1;
}

int CodeWriter::FindModelByName(const char16_t* name) {
    if (name != nullptr) {
        // The slots hold their names in the thread's code page, so the text is converted to it too.
        // An empty text does not convert, so it never finds a model that has no name.
        const std::optional<std::string> bytes = CodePages::encode(CodePages::ThreadAnsi, name);
        for (int slot = 0; bytes && !bytes->empty() && slot < ModelTable::SlotCount; ++slot) {
            const ST_MODEL_CODE& code = table.slots[static_cast<size_t>(slot)];
            if (code.marker == ModelTable::LoadedModelMarker && *bytes == code.name) return slot;
        }
    }
    invalidDeviceId(nullptr);
    return -1;
}

unsigned CodeWriter::WorkModeClass(int32_t id) {
    const int slot = FindModelById(id);
    if (slot < 0) return InvalidClass;
    // The classes act as bits for WriteModelGroup: 1, 2, 4 and 8 stand alone, 3 is 1 and 2, 7 is
    // 1, 2 and 4, and 10 is 2 and 8. Class 0 adds nothing to a combination.
    switch (table.slots[static_cast<size_t>(slot)].workmode) {
        case 0xA0: return 8;
        case 0xA1: return 1;
        case 0xA2: return 4;
        case 0xA3: return 3;
        case 0xA4: return 10;
        case 0xA5: return 7;
        case 0xA7:
        case 0xE6: return 0;
        case 0xA9: return 2;
        default: return InvalidClass;
    }
}

bool CodeWriter::ConfirmModelWrite(OwnerWindow owner, int32_t id) {
    return prompts.askYesNo(owner, u"提示", u"您确定将接收器配置成 " + idText(id) + u" 的接收器吗?  ");
}

bool CodeWriter::ConfirmGroupWrite(OwnerWindow owner, const int32_t* ids, int count) {
    std::u16string text = u"您确定将接收器配置成 ";
    for (int k = 0; k < count; ++k) text += idText(ids[k]) + u" ";
    return prompts.askYesNo(owner, u"提示", text + u"共用吗? ");
}

int CodeWriter::WriteConfigBlock(uint16_t serial, uint16_t vid, uint16_t pid, uint16_t cus1, uint16_t cus2,
                                 uint16_t cus3, uint16_t cus4, uint8_t workmode, const char* string, int stringLength) {
    block = {};
    if (!ModelTable::rfidInRange(serial)) return 0;
    // Taken once, so that the report and registers 14 and 15 carry the same day even when midnight
    // passes during the write.
    const LocalDate date = pacer.today();
    block.started = true;
    block.date = date;

    // Preamble; what the two reads return is of no interest.
    channel.SendRegisterCommand(REG_CMD_BEGIN, 0, 0, 0);
    pacer.sleep(30);
    channel.ReadRegisterBytes();
    pacer.sleep(10);
    channel.SendRegisterCommand(REG_CMD_WRITE, 0, 0x00, 0xFF);
    pacer.sleep(30);
    channel.SendRegisterCommand(REG_CMD_READ, 0, 0x00, 0xFF);
    pacer.sleep(20);
    channel.ReadRegisterBytes();
    pacer.sleep(10);

    auto write = [&](uint8_t address, uint8_t first, uint8_t second) {
        if (channel.WriteRegister(address, first, second) == 1) return true;
        block.failedRegister = address;
        return false;
    };
    // The second byte is the value's inverse: vid 0x1BCF goes out as 1B E4 to register 7 and CF 30
    // to register 8.
    auto writeWithComplement = [&](uint8_t address, uint8_t value) { return write(address, value, complement(value)); };

    if (!write(0, 0x00, 0xFF)) return 0;
    // A zero in either one leaves registers 7 to 10 unwritten, with whatever they held.
    if (vid != 0 && pid != 0) {
        if (!writeWithComplement(7, high(vid)) || !writeWithComplement(8, low(vid)) ||
            !writeWithComplement(9, high(pid)) || !writeWithComplement(10, low(pid)))
            return 0;
    }
    // Two consecutive serials share the high byte: the low byte + 1 wraps without a carry.
    if (!writeWithComplement(11, low(serial)) || !writeWithComplement(12, static_cast<uint8_t>(low(serial) + 1)) ||
        !writeWithComplement(24, high(serial)) || !writeWithComplement(13, workmode) ||
        !write(14, high(date.year), low(date.year)) ||
        !write(15, static_cast<uint8_t>(date.month), static_cast<uint8_t>(date.day)))
        return 0;
    const uint16_t customWords[] = {cus1, cus2, cus3, cus4};
    // The four words fill registers 16 to 23, high byte first; 24 already holds the serial's high
    // byte.
    uint8_t address = 16;
    for (uint16_t word : customWords) {
        if (!writeWithComplement(address++, high(word)) || !writeWithComplement(address++, low(word))) return 0;
    }

    if (string != nullptr && stringLength >= 1) {
        if (stringLength > MaxStringBytes) {
            prompts.showMessage(nullptr, u"Warning", u"  The length of string is more than 30 ", PromptIcon::Warning);
            return 0;
        }
        // A USB string descriptor's header, then the text two bytes at a time, zero-padded.
        uint8_t padded[MaxStringBytes + 2] = {};
        memcpy(padded, string, static_cast<size_t>(stringLength));
        if (!write(32, static_cast<uint8_t>(2 * stringLength + 2), 3)) return 0;
        // Five characters give the header bytes 12 and 3, then registers 33 to 35, the last with a
        // zero as its second byte. An even length adds one pair of zeros: 30 characters use the
        // two spare bytes of padded and run to register 48, which a later loop sets again.
        for (int k = 0; k <= stringLength / 2; ++k)
            if (!write(static_cast<uint8_t>(33 + k), padded[2 * k], padded[2 * k + 1])) return 0;
    }

    for (uint8_t reg = 25; reg <= 30; ++reg)
        if (!write(reg, 0x00, 0x00)) return 0;
    if (!write(31, 0x5A, 0x4D)) return 0;
    for (uint8_t reg = 48; reg <= 55; ++reg)
        if (!write(reg, 0x00, 0xFF)) return 0;
    return write(56, 0x43, 0xBC) ? 1 : 0;
}

int CodeWriter::WriteModelCode(OwnerWindow owner, int32_t id, IdentifierPair pair) {
    block = {};
    const int slot = FindModelById(id);
    if (slot < 0) return Failed;
    if (!ConfirmModelWrite(owner, id)) return Declined;
    if (!passGate()) return Declined;
    const ST_MODEL_CODE& code = table.slots[static_cast<size_t>(slot)];
    const bool old = pair == IdentifierPair::Old;
    // Stops at 30 when the field has no zero, so the length warning in WriteConfigBlock cannot
    // come from here.
    const int stringLength = static_cast<int>(strnlen(code.string, MaxStringBytes));
    // Read past the gate: a station of a line's store may move the counter to the first serial of a new lease.
    return WriteConfigBlock(table.rfidCounter, old ? code.oldvid : code.newvid, old ? code.oldpid : code.newpid,
                            code.cus1, code.cus2, code.cus3, code.cus4, low(code.workmode), code.string,
                            stringLength) == 1
               ? Written
               : Failed;
}

int CodeWriter::WriteModelGroup(OwnerWindow owner, const int32_t* ids, int count) {
    block = {};
    if (ids == nullptr || count < 1) return Failed;
    // A single model takes its own path, with its own question and its string, which a group's
    // block leaves out.
    if (count == 1) return WriteModelCode(owner, ids[0], IdentifierPair::New);
    if (!ConfirmGroupWrite(owner, ids, count)) return Declined;
    if (anyOf(ids, count, {GroupRefusedId})) {
        prompts.showMessage(owner, u"提示", u"该写码组合不能包含2600型号    ", PromptIcon::Warning);
        block.refused = true;
        return Declined;
    }
    unsigned combined = 0;
    // Modes 0xA1 and 0xA9 have classes 1 and 2, which combine to 3 and select the 0xA3 block
    // below. The order of the ids and repeats among them do not change the result.
    for (int k = 0; k < count; ++k) combined |= WorkModeClass(ids[k]);
    if (combined & InvalidClass) {
        invalidDeviceId(owner);
        return Failed;
    }

    struct Block {
        uint8_t workmode;
        uint16_t vid, pid, cus1, cus2;
    };
    // Used by combinations 1 and 3 only; the other cases set their own cus2.
    const uint16_t pairedCus2 = anyOf(ids, count, {0x3700, 0x3900, 0x8900}) ? 0x01A2 : 0;
    Block block{0, 0, 0, 0, 0};
    switch (combined) {
        case 1: block = {0xA1, 0x1BCF, 0x0501, 0, pairedCus2}; break;
        case 2: block = {0xA9, 0x1BCF, 0x05C2, 0, 0}; break;
        case 3: block = {0xA3, 0x1BCF, 0x05C2, 0, pairedCus2}; break;
        case 4:
        case 5: block = {0xA2, 0x1BCF, 0x0501, 0x2103, 0x2003}; break;
        case 6:
        case 7: block = {0xA5, 0x1BCF, 0x05C2, 0x2103, 0x2003}; break;
        case 8:
        case 9: block = {0xA0, 0x1BCF, 0x0501, 0, 0}; break;
        case 10: block = {0xA4, 0x1BCF, 0x05C2, 0, 0}; break;
        default: break;
    }
    // Asked last, so that a group turned down for another reason never reaches the gate.
    if (!passGate()) return Declined;
    return WriteConfigBlock(table.rfidCounter, block.vid, block.pid, block.cus1, block.cus2, 0, 0, block.workmode,
                            nullptr, 0) == 1
               ? Written
               : Failed;
}
