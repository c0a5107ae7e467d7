#include "export/DecimalText.h"
#include "export/ReportCells.h"

#include <gtest/gtest.h>

namespace
{
TEST (ReportCells, TextCellsAreQuotedAndDefused)
{
    const std::pair<const char*, const char*> cases[] = {
        { "take.wav", "take.wav" },
        { "", "" },
        { "-take.wav", "\"'-take.wav\"" },
        { "=SUM(A1:A9)", "\"'=SUM(A1:A9)\"" },
        { "+1 dB", "\"'+1 dB\"" },
        { "@cmd", "\"'@cmd\"" },
        { "\tindent", "\"'\tindent\"" },
        { "\rreturn", "\"'\rreturn\"" },
        { "a,b.wav", "\"a,b.wav\"" },
        { "say \"hi\".wav", "\"say \"\"hi\"\".wav\"" },
        { "two\nlines", "\"two\nlines\"" },
        { "-a\"b", "\"'-a\"\"b\"" },
        { "mid-dash=ok", "mid-dash=ok" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (csvTextCell (text), expected) << text;
}

TEST (ReportCells, NumbersArePlainWithTheirSigns)
{
    EXPECT_EQ (csvLevelCell (-120.0), "-inf");
    EXPECT_EQ (csvLevelCell (-99.0), "-inf");
    EXPECT_EQ (csvLevelCell (-98.96), "-99.0");
    EXPECT_EQ (csvLevelCell (-23.04), "-23.0");
    EXPECT_EQ (decimalText (-0.0, 1), "0.0");
    EXPECT_EQ (decimalText (1234567.891, 2), "1234567.89");
    EXPECT_EQ (signedDecimalText (0.0, 1), "0.0");
    EXPECT_EQ (signedDecimalText (0.004, 2), "+0.00");
    EXPECT_EQ (signedDecimalText (6.96, 1), "+7.0");
    EXPECT_EQ (signedDecimalText (-1.44, 1), "-1.4");
}
} // namespace
