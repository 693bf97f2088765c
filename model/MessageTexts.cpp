/*
 * Gives each operator message its text in two layers, then fills in its numbers. One table ties an
 * element name to a member and its two built-in texts; the constructor walks it to set every
 * member, and Load walks it again to lay the file's texts over them. A caller such as CounterStore
 * then hands a member to FillIn, which builds a new string, so the member stays a pattern for the
 * next message.
 */
#include "model/MessageTexts.h"

#include "model/TextTable.h"

// One argument yields both the name looked up in the file and the pointer to the member, so the
// two cannot drift apart: msg_advice_other becomes u"msg_advice_other" and
// &MessageTexts::msg_advice_other. Renaming a member therefore also renames the element that Load
// asks for.
#define QUELM_MESSAGE(name, chinese, english) \
    MessageTexts::Key { u## #name, &MessageTexts::name, chinese, english }

namespace {

// The order of the entries carries no meaning, as both loops walk the whole table. A new message
// needs its member, an entry here and a higher KeyCount. The two languages of an entry must give
// each number the same meaning, because callers pass one list of values whatever the language.
// Neighbouring literals are joined before FillIn sees them, so a "%" that ends one and a "2" that
// begins the next still form %2.
constexpr MessageTexts::Key keyTable[] = {
    QUELM_MESSAGE(
        msg_write_refused,
        u"没有写码。每次写码前，序列号计数要先存入 %1，以免同一个序列号出现在两个接收器里；这次没能存入：\n%2\n\n%3",
        u"Nothing was written. Before every write the serial counter is saved into %1, so that no serial "
        u"number ever goes into two receivers, and this time it could not be saved:\n%2\n\n%3"),
    QUELM_MESSAGE(msg_counter_not_saved, u"序列号计数没能存入 %1：\n%2\n\n不会有重复的序列号，最多跳过一个。%3",
                  u"The serial counter could not be saved into %1:\n%2\n\nNo serial number is given out twice; at "
                  u"most one is skipped. %3"),
    QUELM_MESSAGE(
        msg_counter_not_read,
        u"程序启动时没能从该文件读出序列号计数（计数在它的 RFID 元素里）。请修好文件，然后重新启动 QuelmPair。",
        u"No serial counter was read from it when QuelmPair started (its RFID element holds the counter). "
        u"Mend the file, then start QuelmPair again."),
    QUELM_MESSAGE(
        msg_advice_start_menu,
        u"QuelmPair 没有以管理员权限运行，不能修改它文件夹里的文件。请关闭它，从开始菜单启动 QuelmPair，再写码。",
        u"QuelmPair runs without administrator rights and may not change the files in its folder. Close "
        u"it, start QuelmPair from the Start menu, then write again."),
    QUELM_MESSAGE(msg_advice_disk_full, u"磁盘已满。请腾出空间（或请 IT 处理），然后再按写码。",
                  u"The disk is full. Free some space on it (or ask IT to), then press Write again."),
    QUELM_MESSAGE(msg_advice_in_use, u"另一个程序（编辑器、表格或杀毒软件）正占用这个文件。请关闭它，然后再按写码。",
                  u"Another program (an editor, a spreadsheet or a virus scanner) has the file open. Close it, then "
                  u"press Write again."),
    QUELM_MESSAGE(msg_advice_read_only, u"文件是只读的。请在文件属性里取消“只读”，然后再按写码。",
                  u"The file is read-only. Clear \"Read-only\" in the file's properties, then press Write again."),
    QUELM_MESSAGE(msg_advice_no_rights,
                  u"这个账户无权修改该文件。请 IT 给 Users 组修改它的权限（安装程序就是这样设置的），然后再按写码。",
                  u"This account may not change the file. Ask IT to give the Users group the right to modify it, as "
                  u"the installer does, then press Write again."),
    QUELM_MESSAGE(msg_advice_other, u"请检查该文件和磁盘，然后再按写码；如果一直这样，请联系 IT。",
                  u"Check the file and its disk, then press Write again; call IT if this goes on."),
    QUELM_MESSAGE(msg_record_not_written,
                  u"生产记录 %1 "
                  u"无法写入：\n%"
                  u"2\n\n生产可以继续：程序会保留这些记录行，等文件可以写入时按顺序补写。请关闭占用该文件的程序（例如表"
                  u"格软件）。",
                  u"The production record %1 cannot be written:\n%2\n\nProduction goes on: the lines are kept and "
                  u"written in order as soon as the file can be written. Close the program that holds it open (a "
                  u"spreadsheet, for example)."),
    QUELM_MESSAGE(msg_record_written_again, u"生产记录 %1 又可以写入了：保留的 %2 行已写入。",
                  u"The production record %1 can be written again: the %2 lines kept meanwhile are in it now."),
    QUELM_MESSAGE(
        msg_record_lines_lost,
        u"有 %1 行生产记录既没能写入记录，也没能保存到 %2：\n%3\n\n这些写码记录已丢失，请手工记下这段时间的写码。",
        u"%1 lines of the production record could be written neither to the record nor to %2:\n%3\n\nThose "
        u"writes are missing from the record; note them by hand."),
    QUELM_MESSAGE(
        msg_instance_guard_failed,
        u"QuelmPair 无法启动：无法确认只有它一个在运行：\n%1\n\n两个同时运行会写出重复的序列号。请重启电脑后再启动 "
        u"QuelmPair。",
        u"QuelmPair cannot start: it could not make sure that it is the only copy running:\n%1\n\nTwo copies "
        u"would give out the same serial numbers. Restart the computer, then start QuelmPair again."),
    QUELM_MESSAGE(
        msg_store_no_serials,
        u"没有写码。本工位只写从序列号库 %1 "
        u"领到的序列号，现在一个也没有：\n%"
        u"2\n\n工位会自动向序列号库领取：请检查网络和序列号库的服务器，然后再按一次。若一直如此，请找产线工程师。",
        u"Nothing was written. This station writes only serial numbers it holds from the store %1, and it holds none "
        u"now:\n%2\n\nThe station asks the store for more by itself: check the network and the store's server, then "
        u"press again. If this goes on, call the line's engineer."),
    QUELM_MESSAGE(msg_store_not_answered, u"序列号库还没有回复。", u"The store has not answered yet."),
    QUELM_MESSAGE(
        msg_station_file_bad,
        u"没有写码。工位设置 %1 无法使用：\n%2\n\n本工位与整条产线共用一个序列号库，没有它的设置就不能自己计数。请让 "
        u"IT 带上序列号库的设置重新安装本工位。",
        u"Nothing was written. The station settings %1 cannot be used:\n%2\n\nThis station shares its serial numbers "
        u"with the whole line through a store, and without its settings it must not count on its own. Ask IT to "
        u"install the station again with the store's settings."),
    QUELM_MESSAGE(msg_window_failed,
                  u"QuelmPair 无法打开窗口：\n%1\n\n请重新启动 QuelmPair；如果一直这样，请重启电脑或联系 IT。",
                  u"QuelmPair cannot open its window:\n%1\n\nStart QuelmPair again; if this goes on, restart the "
                  u"computer or call IT."),
    QUELM_MESSAGE(msg_help_not_opened,
                  u"帮助没有打开。QuelmPair "
                  u"正以管理员权限运行，由它直接打开的帮助也会有管理员权限，所以要由桌面来打开，但桌面没能打开它。\n\n"
                  u"帮助文件在：\n%1\n\n请在资源管理器里双击打开它。",
                  u"The help was not opened. QuelmPair runs with administrator rights, and a help window it opened "
                  u"itself would have them too, so the desktop is asked to open it, and the desktop could not.\n\nThe "
                  u"help file is:\n%1\n\nOpen it with a double-click in Explorer."),
};
// Every text has its key: an array left short would hold keys without a text.
static_assert(std::size(keyTable) == MessageTexts::KeyCount);

}  // namespace

#undef QUELM_MESSAGE

// Filled at compile time, so a MessageTexts built during another file's static initialization
// already finds the whole table.
constinit const std::array<MessageTexts::Key, MessageTexts::KeyCount> MessageTexts::keys = std::to_array(keyTable);

MessageTexts::MessageTexts(Language language) {
    // The member pointer picks which string of this object is assigned. Without this pass a text
    // that the file lacks would stay empty, since Load skips what it does not find.
    for (const Key& key : keys) this->*key.text = language == Language::Chinese ? key.chinese : key.english;
}

// Lays texts over what already stands, so a second call keeps the earlier file's text wherever the
// new file has none.
void MessageTexts::Load(TextTable& file) {
    for (const Key& key : keys) {
        std::u16string text = file.LookupText(u"QuelmPair", key.name);
        // The file's text is taken as it is, without comparing its numbers with the built-in one:
        // a translation may reorder them, and one it leaves out is simply not shown.
        if (!text.empty()) this->*key.text = std::move(text);
    }
}

// One pass from left to right, with no escape for a percent sign. With the values "a" and "b",
// "%1: %3%" becomes "a: %3%": %1 takes index 0, %3 would need index 2 of two values and stays, and
// the last % has no digit after it.
std::u16string FillIn(std::u16string_view pattern, std::initializer_list<std::u16string_view> values) {
    std::u16string text;
    for (size_t at = 0; at < pattern.size(); ++at) {
        const char16_t c = pattern[at];
        // Only one digit is read, so "%12" is the first value followed by a 2. The length test
        // comes before the look at the next character, which keeps a % at the end of the pattern
        // from reading past it.
        if (c == u'%' && at + 1 < pattern.size() && pattern[at + 1] >= u'1' && pattern[at + 1] <= u'9') {
            const size_t index = static_cast<size_t>(pattern[at + 1] - u'1');
            if (index < values.size()) {
                text += values.begin()[index];
                // Steps onto the digit; the loop's own step then passes it, so it is not copied
                // after the value.
                ++at;
                continue;
            }
        }
        text += c;
    }
    return text;
}
