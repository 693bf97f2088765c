// The real sealing, through DPAPI with the machine's key (Wine's crypt32 under the tests).
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/DpapiSecretProtector.h"
#include "station/StationSettings.h"
#include "tests/support/TempDirectory.h"

namespace {

TEST(DpapiSecretProtector, SealsAndOpensWithoutShowingTheSecret) {
    using namespace std::string_literals;
    const DpapiSecretProtector secrets;
    // The s suffix keeps the whole literal, including its zero byte; built from a plain char
    // pointer, the second secret would end at \x00. The empty secret still has to give a sealed
    // value that is not empty.
    for (const std::string& secret : {"s3c;r}e{t"s, "密码-\x01\x00\xff"s, ""s}) {
        const std::optional<std::string> sealed = secrets.Protect(secret);
        ASSERT_TRUE(sealed.has_value());
        EXPECT_GT(sealed->size(), secret.size());
        // Searching for an empty string succeeds at position 0, so the check would fail for the
        // empty secret.
        if (!secret.empty()) {
            EXPECT_EQ(sealed->find(secret), std::string::npos);
        }
        EXPECT_EQ(secrets.Unprotect(*sealed), secret);
    }
}

TEST(DpapiSecretProtector, ChangedOrForeignBytesOpenNothing) {
    const DpapiSecretProtector secrets;
    std::string sealed = *secrets.Protect("s3c;r}e{t");
    // One flipped bit is enough, because DPAPI checks the integrity of sealed data before it gives
    // anything back.
    sealed[sealed.size() / 2] = static_cast<char>(sealed[sealed.size() / 2] ^ 0x40);
    EXPECT_EQ(secrets.Unprotect(sealed), std::nullopt);
    EXPECT_EQ(secrets.Unprotect("not sealed at all"), std::nullopt);
    EXPECT_EQ(secrets.Unprotect(""), std::nullopt);
}

TEST(DpapiSecretProtector, StationFileRoundTrip) {
    const DpapiSecretProtector secrets;
    TempDirectory directory;
    const std::u16string path = directory.file(StationFileName);
    // The password is s3c;r}e{t. Its braces keep the semicolon from ending the value, and the
    // closing brace inside is doubled. The loaded string has to match this spelling exactly.
    const std::string connection = "Driver={PostgreSQL Unicode(x64)};Server=db1;Uid=quelm_station;Pwd={s3c;r}}e{t}";
    std::u16string reason;
    ASSERT_TRUE(SaveStationSettings(path, {connection, "LINE1-03", 50}, secrets, FileSystem::systemFiles(), reason));
    const std::string file = directory.read(StationFileName);
    EXPECT_EQ(file.find("s3c"), std::string::npos) << file;
    EXPECT_NE(file.find("<Password protection=\"dpapi-machine\">"), std::string::npos) << file;
    const StationSettingsLoad loaded = LoadStationSettings(path, "PC", secrets);
    ASSERT_EQ(loaded.state, StationFileState::Loaded);
    EXPECT_EQ(loaded.settings.connection, connection);
    EXPECT_EQ(loaded.settings.station, "LINE1-03");
    EXPECT_EQ(loaded.settings.leaseSize, 50);
}

}  // namespace
