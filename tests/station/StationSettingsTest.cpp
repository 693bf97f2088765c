/*
 * Checks that station settings survive being saved to an XML file and loaded again, and that
 * damaged files and unusable settings are refused with a reason that does not reveal the password.
 * Saving takes the password out of the connection string, seals it and writes it as Base64 in an
 * element of its own; loading opens it and puts it back at the end of the string. The tests reach
 * both through a fixture that holds a temporary folder and a secret protector, and hand in a
 * failing file port where a disk error is needed. The last test covers the Base64 coding by
 * itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "station/Base64.h"
#include "station/StationSettings.h"
#include "tests/support/FailingFiles.h"
#include "tests/support/KeyedSecretProtector.h"
#include "tests/support/TempDirectory.h"
#include "text/Utf16.h"

namespace {

constexpr char Computer[] = "STATION-PC";
// A password with the characters a connection string has to brace and double.
constexpr char Password[] = "s3c;r}e{t";

std::string u8(const std::u16string& text) { return toUtf8(text); }

class StationFile : public ::testing::Test {
protected:
    std::u16string path() const { return directory.file(u"QuelmPair-station.xml"); }
    // The file port defaults to the real file system; a test that needs a read error passes its
    // own.
    StationSettingsLoad load(FilePort& files = FileSystem::systemFiles()) const {
        return LoadStationSettings(path(), Computer, secrets, files);
    }
    bool save(const StationSettings& settings, std::u16string& reason) {
        return SaveStationSettings(path(), settings, secrets, FileSystem::systemFiles(), reason);
    }
    // The <Password> element for the secret as this computer seals it.
    std::string passwordElement(const std::string& secret, const SecretProtector& sealer) const {
        // The sealer is a parameter so that a test can build an element sealed under another key,
        // which this fixture's protector cannot open.
        return "<Password protection=\"dpapi-machine\">" + base64Encoded(*sealer.Protect(secret)) + "</Password>";
    }

    // GoogleTest builds a new fixture for each test, so no test finds a file that another one
    // saved.
    TempDirectory directory;
    KeyedSecretProtector secrets;
};

// The loaded columns differ from the saved ones where the text is normalized: a password comes
// back last, as Pwd and in braces, the station name loses its outer spaces, and an empty name
// becomes the computer's. 1 and 32766 are the smallest and largest lease accepted.
TEST_F(StationFile, SavedSettingsLoadBack) {
    const struct {
        const char* connection;
        const char* station;
        uint16_t lease;
        const char* loadedConnection;
        const char* loadedStation;
    } cases[] = {
        {"Driver={PostgreSQL Unicode(x64)};Server=db1;Port=5432;Database=line;Uid=quelm_station;Pwd={s3c;r}}e{t}",
         "LINE1-03", 250,
         "Driver={PostgreSQL Unicode(x64)};Server=db1;Port=5432;Database=line;Uid=quelm_station;Pwd={s3c;r}}e{t}",
         "LINE1-03"},
        // The password taken out from the middle, spelled unbraced, and put back at the end; no station named.
        {"Server=db1;PASSWORD=plain;Uid=u", "", 100, "Server=db1;Uid=u;Pwd={plain}", Computer},
        {"Server=db1;Uid=u", "线1-工位3", 1, "Server=db1;Uid=u", "线1-工位3"},
        // Characters XML escapes.
        {"Server=db&1;Database={<line>};Pwd=x&<y>", " LINE 2 ", 32766, "Server=db&1;Database={<line>};Pwd={x&<y>}",
         "LINE 2"},
    };
    for (const auto& c : cases) {
        // Starts out filled, so the check after saving proves that success clears the reason.
        std::u16string reason = u"left over";
        ASSERT_TRUE(save({c.connection, c.station, c.lease}, reason)) << u8(reason);
        EXPECT_EQ(reason, u"");
        const StationSettingsLoad loaded = load();
        EXPECT_EQ(loaded.state, StationFileState::Loaded) << u8(loaded.reason);
        EXPECT_EQ(loaded.settings.connection, c.loadedConnection);
        EXPECT_EQ(loaded.settings.station, c.loadedStation);
        EXPECT_EQ(loaded.settings.leaseSize, c.lease);
        EXPECT_EQ(loaded.reason, u"");
        const std::string file = directory.read(u"QuelmPair-station.xml");
        EXPECT_EQ(file.find("Pwd"), std::string::npos) << file;
        // The element has to be there exactly when the connection had a password. The third case
        // has none, so its file must not contain an empty or needless <Password>.
        EXPECT_EQ(file.find("<Password") != std::string::npos,
                  std::string(c.connection).find("Pwd=") != std::string::npos ||
                      std::string(c.connection).find("PASSWORD=") != std::string::npos);
        EXPECT_FALSE(directory.exists(u"QuelmPair-station.xml.saving"));
    }
}

TEST_F(StationFile, PasswordIsNeverInTheFileInClear) {
    std::u16string reason;
    ASSERT_TRUE(save({std::string("Server=db1;Pwd=") + "{s3c;r}}e{t}", "", 100}, reason));
    const std::string file = directory.read(u"QuelmPair-station.xml");
    // Besides the whole password this looks for the parts on either side of its semicolon, the
    // second one with the brace both single and doubled, so a password cut at the semicolon or
    // left in its connection string spelling is found too.
    for (const char* piece : {Password, "s3c", "r}e{t", "r}}e{t"})
        EXPECT_EQ(file.find(piece), std::string::npos) << piece;
}

TEST_F(StationFile, WithoutStationOrLeaseTheDefaultsHold) {
    // The line breaks and indentation around the connection string are part of the element's text
    // and have to be trimmed. With no <Password> element the string loads without a Pwd.
    directory.write(u"QuelmPair-station.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuelmStation>\n  <Store>\n    Server=db1;Uid=u\n  "
                    "</Store>\n</QuelmStation>\n");
    const StationSettingsLoad loaded = load();
    ASSERT_EQ(loaded.state, StationFileState::Loaded) << u8(loaded.reason);
    EXPECT_EQ(loaded.settings.connection, "Server=db1;Uid=u");
    EXPECT_EQ(loaded.settings.station, Computer);
    EXPECT_EQ(loaded.settings.leaseSize, 100);
}

TEST_F(StationFile, NoFileIsAbsent) {
    // A missing file and a missing folder both count as Absent with no reason, which keeps a
    // station that was not set up yet apart from one whose file is damaged.
    for (const std::u16string& missing : {directory.file(u"QuelmPair-station.xml"), directory.file(u"gone/x.xml")}) {
        const StationSettingsLoad loaded = LoadStationSettings(missing, Computer, secrets);
        EXPECT_EQ(loaded.state, StationFileState::Absent);
        EXPECT_EQ(loaded.reason, u"");
        EXPECT_EQ(loaded.settings.connection, "");
    }
}

TEST_F(StationFile, BrokenFilesAreRefusedWithAReason) {
    const KeyedSecretProtector otherComputer(0x77);
    std::string changed = *secrets.Protect(Password);
    // The flipped bit is inside the sealed bytes, before they are encoded. The text is still valid
    // Base64, so loading gets as far as opening the secret and fails there.
    changed[6] = static_cast<char>(changed[6] ^ 0x01);
    const std::string good = passwordElement(Password, secrets);
    const std::string store = "<Store>Server=db1;Uid=u</Store>";
    // Malformed means that the text of the file breaks a rule; Unreadable here means that the file
    // is in order but its secret does not open. A password in clear within <Store> is refused
    // under either spelling of its key. Lease values 0 and 32767 lie just outside the accepted
    // range, and 100x shows that trailing characters are not ignored.
    const struct {
        std::string content;
        StationFileState state;
        const char* because;
    } cases[] = {
        {"", StationFileState::Malformed, "not well-formed"},
        {"<QuelmStation>" + store + good, StationFileState::Malformed, "not well-formed"},
        {"<Station>" + store + good + "</Station>", StationFileState::Malformed, "root"},
        {"<QuelmStation>" + good + "<Lease>5</Lease></QuelmStation>", StationFileState::Malformed, "no <Store>"},
        {"<QuelmStation><Store>  </Store>" + good + "</QuelmStation>", StationFileState::Malformed, "empty"},
        {"<QuelmStation>" + store + store + good + "</QuelmStation>", StationFileState::Malformed,
         "more than one <Store>"},
        {"<QuelmStation><Store>Server=db1;Pwd=s3c;r}e{t</Store></QuelmStation>", StationFileState::Malformed,
         "password in clear"},
        {"<QuelmStation><Store>Server=db1;PASSWORD={s3c;r}}e{t}</Store></QuelmStation>", StationFileState::Malformed,
         "password in clear"},
        {"<QuelmStation>" + store + good + "<Lease>0</Lease></QuelmStation>", StationFileState::Malformed, "<Lease>"},
        {"<QuelmStation>" + store + good + "<Lease>32767</Lease></QuelmStation>", StationFileState::Malformed,
         "<Lease>"},
        {"<QuelmStation>" + store + good + "<Lease>-5</Lease></QuelmStation>", StationFileState::Malformed, "<Lease>"},
        {"<QuelmStation>" + store + good + "<Lease>100x</Lease></QuelmStation>", StationFileState::Malformed,
         "<Lease>"},
        {"<QuelmStation>" + store + good + "<Lease></Lease></QuelmStation>", StationFileState::Malformed, "<Lease>"},
        {"<QuelmStation>" + store + good + "<Lease>5</Lease><Lease>6</Lease></QuelmStation>",
         StationFileState::Malformed, "more than one <Lease>"},
        {"<QuelmStation>" + store + good + "<Station> </Station></QuelmStation>", StationFileState::Malformed,
         "<Station> is empty"},
        {"<QuelmStation>" + store + good + good + "</QuelmStation>", StationFileState::Malformed,
         "more than one <Password>"},
        {"<QuelmStation>" + store + "<Password>" + base64Encoded(*secrets.Protect(Password)) +
             "</Password></QuelmStation>",
         StationFileState::Malformed, "protection"},
        {"<QuelmStation>" + store + "<Password protection=\"dpapi-machine\">s3c;r}e{t</Password></QuelmStation>",
         StationFileState::Malformed, "not Base64"},
        {"<QuelmStation>" + store + passwordElement(Password, otherComputer) + "</QuelmStation>",
         StationFileState::Unreadable, "cannot be opened on this computer"},
        {"<QuelmStation>" + store + "<Password protection=\"dpapi-machine\">" + base64Encoded(changed) +
             "</Password></QuelmStation>",
         StationFileState::Unreadable, "cannot be opened on this computer"},
    };
    for (const auto& c : cases) {
        directory.write(u"QuelmPair-station.xml", c.content);
        const StationSettingsLoad loaded = load();
        EXPECT_EQ(loaded.state, c.state) << c.content;
        const std::string reason = u8(loaded.reason);
        EXPECT_NE(reason.find(c.because), std::string::npos) << c.content << "\n  gave: " << reason;
        // Several of these files contain the password in clear, so a reason that quoted the file
        // would give it away.
        for (const char* piece : {"s3c", "r}e{t"}) EXPECT_EQ(reason.find(piece), std::string::npos) << reason;
        EXPECT_EQ(loaded.settings.connection, "") << c.content;
    }
}

TEST_F(StationFile, AFileThatCannotBeReadIsUnreadable) {
    std::u16string reason;
    ASSERT_TRUE(save({"Server=db1;Pwd={s3c;r}}e{t}", "", 100}, reason));
    // The file was saved whole through the real file system, so the failure can come only from
    // this port. The reason has to carry the system's own error text.
    FailingFiles failing(FailingFiles::Step::Read, SystemError::readFault, 10);
    const StationSettingsLoad loaded = load(failing);
    EXPECT_EQ(loaded.state, StationFileState::Unreadable);
    EXPECT_NE(loaded.reason.find(SystemError::text(SystemError::readFault)), std::u16string::npos) << u8(loaded.reason);
    EXPECT_EQ(loaded.settings.connection, "");
}

TEST_F(StationFile, SettingsThatCannotBeWrittenAreRefused) {
    // Pwd and Password count as the same key, so the first case has two passwords. The second is
    // left with nothing once its password is taken out, and so counts as having no connection
    // string, just like blanks.
    const struct {
        StationSettings settings;
        const char* because;
    } cases[] = {
        {{"Server=db1;Pwd=s3c;Password={r}}e{t}", "", 100}, "more than one password"},
        {{"Pwd={s3c;r}}e{t}", "", 100}, "No connection string"},
        {{"  ", "", 100}, "No connection string"},
        {{"Server=db1;Pwd={s3c;r}}e{t}", "", 0}, "lease is 0"},
        {{"Server=db1;Pwd={s3c;r}}e{t}", "", 32767}, "lease is 32767"},
        {{"Server=db1;\nUid=u;Pwd={s3c;r}}e{t}", "", 100}, "control character"},
        {{"Server=db1;Pwd={s3c;r}}e{t}", "LINE\t1", 100}, "control character"},
    };
    for (const auto& c : cases) {
        std::u16string reason;
        EXPECT_FALSE(save(c.settings, reason)) << c.settings.connection;
        EXPECT_NE(u8(reason).find(c.because), std::string::npos) << u8(reason);
        for (const char* piece : {"s3c", "r}e{t"}) EXPECT_EQ(u8(reason).find(piece), std::string::npos) << u8(reason);
        // Refusal comes before anything is written, so not even a temporary file is left behind.
        EXPECT_EQ(directory.fileCount(), 0u);
    }
    // When the secret cannot be sealed the save has to fail as a whole; it must not fall back to
    // writing the password in clear or leaving it out.
    secrets.refuse = true;
    std::u16string reason;
    EXPECT_FALSE(save({"Server=db1;Pwd={s3c;r}}e{t}", "", 100}, reason));
    EXPECT_NE(u8(reason).find("seal"), std::string::npos) << u8(reason);
    EXPECT_EQ(directory.fileCount(), 0u);
}

TEST_F(StationFile, AFailedSaveLeavesTheEarlierFileWhole) {
    std::u16string reason;
    ASSERT_TRUE(save({"Server=db1;Pwd=first", "LINE1-01", 100}, reason));
    const std::string before = directory.read(u"QuelmPair-station.xml");
    // A new file is written first and then replaces the old one. Failing at either step must leave
    // the earlier file byte for byte as it was, with the full disk named in the reason.
    for (const FailingFiles::Step step : {FailingFiles::Step::Write, FailingFiles::Step::Replace}) {
        FailingFiles failing(step, SystemError::diskFull);
        EXPECT_FALSE(SaveStationSettings(path(), {"Server=db2;Pwd=second", "LINE1-02", 200}, secrets, failing, reason));
        EXPECT_NE(reason.find(SystemError::text(SystemError::diskFull)), std::u16string::npos) << u8(reason);
        EXPECT_EQ(directory.read(u"QuelmPair-station.xml"), before);
    }
    const StationSettingsLoad loaded = load();
    EXPECT_EQ(loaded.settings.connection, "Server=db1;Pwd={first}");
}

TEST(StationBase64, EncodesAndRefusesWhatIsNotBase64) {
    using namespace std::string_literals;
    // One and two leftover bytes need two and one padding signs: f is 01100110, split into 011001
    // and 10 filled up to 100000, which are 25 (Z) and 32 (g), giving Zg==. The last case has a
    // zero byte and reaches the values 62 and 63, written + and /.
    const struct {
        std::string bytes;
        const char16_t* text;
    } cases[] = {{""s, u""}, {"f"s, u"Zg=="}, {"fo"s, u"Zm8="}, {"foo"s, u"Zm9v"}, {"\xff\x00\xfe"s, u"/wD+"}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encoded(c.bytes), toUtf8(c.text));
        EXPECT_EQ(base64Decoded(c.text), c.bytes);
    }
    // Whitespace is skipped, and decoding goes on past a group boundary: Zm9v gives foo and Zg==
    // gives f.
    EXPECT_EQ(base64Decoded(u" Zm9v\r\n Zg== "), "foof");
    // Refused are groups that are not four characters long, three padding signs, padding anywhere
    // but at the end, and the minus sign of the URL alphabet.
    for (const char16_t* bad : {u"Zg=", u"Z===", u"Zg=a", u"Zm9v=", u"Zm-v", u"=Zg="})
        EXPECT_EQ(base64Decoded(bad), std::nullopt) << toUtf8(bad);
}

}  // namespace
