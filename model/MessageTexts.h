// The program's own messages to the operator, beyond the interface texts: what stops or endangers
// production (the serial counter, the production record, the single-instance guard) and what to do about
// it. They stand in language.xml's QuelmPair group beside the interface texts, so a station reads them in
// its operator's language; each has a built-in text, Chinese or English, for a file that lacks it.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

class TextTable;

class MessageTexts {
public:
    enum class Language { Chinese, English };

    // The built-in texts of the language.
    explicit MessageTexts(Language language = Language::English);
    // Takes the text of every key the file has; a key that is missing or empty keeps its built-in text.
    void Load(TextTable& file);

    // %1 the file, %2 the system's reason, %3 the advice below that fits the reason.
    std::u16string msg_write_refused;
    // %1 the file, %2 the system's reason, %3 the advice.
    std::u16string msg_counter_not_saved;
    // In place of the reason, when no counter was read at the start.
    std::u16string msg_counter_not_read;
    std::u16string msg_advice_start_menu, msg_advice_disk_full, msg_advice_in_use, msg_advice_read_only,
        msg_advice_no_rights, msg_advice_other;
    // %1 the record, %2 the system's reason.
    std::u16string msg_record_not_written;
    // %1 the record, %2 the number of lines it took.
    std::u16string msg_record_written_again;
    // %1 the number of lines, %2 the side file, %3 the system's reason.
    std::u16string msg_record_lines_lost;
    // %1 the system's reason.
    std::u16string msg_instance_guard_failed;
    // A station of a line's store: %1 the store, %2 why it holds no serial numbers.
    std::u16string msg_store_no_serials;
    // In place of that reason before the store has answered at all.
    std::u16string msg_store_not_answered;
    // %1 the station's settings file, %2 what is wrong with it.
    std::u16string msg_station_file_bad;
    // The main window could not be made or drawn: %1 what failed, with the system's reason.
    std::u16string msg_window_failed;
    // %1 help.chm: an elevated program could not have the desktop open it.
    std::u16string msg_help_not_opened;

    struct Key {
        const char16_t* name;  // the element name in language.xml
        std::u16string MessageTexts::*text;
        const char16_t* chinese;
        const char16_t* english;
    };
    static constexpr size_t KeyCount = 18;
    static const std::array<Key, KeyCount> keys;
};

// The pattern with %1 to %9 replaced by the values in order; a number with no value, and every other
// character, stand as they are. Values are not searched again, so a path holding "%2" stays as it is.
std::u16string FillIn(std::u16string_view pattern, std::initializer_list<std::u16string_view> values);
