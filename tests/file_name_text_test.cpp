// File names on a line of output: whatever bytes a name holds, it stays on its line and can be
// told back.

#include "core/files/file_name_text.h"
#include "platform/file_names.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::testing {
namespace {

struct NameCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class LineSafeName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LineSafeName, StaysOnOneLineAndReadsBack) {
    const NameCase& c = GetParam();
    const std::string shown = line_safe_name(c.bytes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.find_first_of(std::string("\n\r\0", 3)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LineSafeName,
    ::testing::Values(NameCase{"Plain", "scope 1.txt", "scope 1.txt"},
                      NameCase{"Utf8", "mesur\xc3\xa9/\xed\x95\x9c.txt",
                               "mesur\xc3\xa9/\xed\x95\x9c.txt"},
                      NameCase{"FourByteUtf8", "\xf0\x9f\x93\x88.txt", "\xf0\x9f\x93\x88.txt"},
                      NameCase{"LineEnds", "run\n1\r.txt", "run\\n1\\r.txt"},
                      NameCase{"TabAndOtherControls", "a\tb\x01\x1b\x7f", "a\\tb\\x01\\x1b\\x7f"},
                      // A backslash of the name is doubled, or "\n" could be either.
                      NameCase{"Backslash", "a\\nb", "a\\\\nb"},
                      NameCase{"Latin1Byte", "mesure\xe9.txt", "mesure\\xe9.txt"},
                      NameCase{"LoneContinuation", "\x80x", "\\x80x"},
                      NameCase{"CutSequence", "ab\xe2\x82", "ab\\xe2\\x82"},
                      NameCase{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
                      NameCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      NameCase{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      NameCase{"Nul", std::string("a\0b", 3), "a\\x00b"}),
    RowName());

// Whatever the bytes, the name carried as text gives them back.
TEST_P(LineSafeName, TheSystemsBytesSurviveTheTripThroughText) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_EQ(file_system_name(name_from_file_system(bytes)).toStdString(), bytes);
}

// UTF-8 is carried as itself; a byte that is not keeps its own place, where Qt's decoding
// would put U+FFFD for any such byte alike.
TEST(FileSystemName, CarriesUtf8AsTextAndOtherBytesAsThemselves) {
    EXPECT_EQ(name_from_file_system("mesur\xc3\xa9.txt"), QStringLiteral("mesur\u00e9.txt"));
    const QString latin1 = name_from_file_system("mesure\xe9.txt");
    EXPECT_EQ(latin1.size(), 11);
    EXPECT_EQ(latin1[6].unicode(), 0xdce9);
    EXPECT_NE(latin1, name_from_file_system("mesure\xe8.txt"));
    EXPECT_EQ(file_system_name(QStringLiteral("k\u00f6ln.txt")), QByteArray("k\xc3\xb6ln.txt"));
}

} // namespace
} // namespace orvane::testing
