// The file "Color": the number reader, the start-up step and the middle-button picker.
#include <gtest/gtest.h>

#include "ui/colour_number.h"
#include "desktop.h"

namespace korvane::test {
namespace {

struct NumberCase {
    std::string text;
    bool valid;
    std::int32_t value;
};

class ColourNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ColourNumber, ReadsLikeATextFileInteger) {
    const NumberCase& c = GetParam();
    if (c.valid) {
        EXPECT_EQ(ReadColourNumber(B(c.text)), c.value);
    } else {
        try {
            ReadColourNumber(B(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Message(), L"Invalid numeric input");
        }
    }
}

const std::string k33Ones(33, '1');
INSTANTIATE_TEST_SUITE_P(Table, ColourNumber,
                         ::testing::Values(
                             // blanks only, or nothing: black
                             NumberCase{"", true, 0}, NumberCase{" \t\r\n", true, 0},
                             NumberCase{std::string("\0\x1a ", 3), true, 0},
                             // the first word counts, whatever follows it
                             NumberCase{"255", true, 255}, NumberCase{"255\r\n", true, 255},
                             NumberCase{"  255 more words", true, 255}, NumberCase{"\r\n16777215", true, 16777215},
                             NumberCase{"+7", true, 7}, NumberCase{"-1", true, -1}, NumberCase{"00255", true, 255},
                             // decimal range edges
                             NumberCase{"2147483647", true, 2147483647}, NumberCase{"2147483648", false, 0},
                             NumberCase{"-2147483648", true, INT32_MIN}, NumberCase{"-2147483649", false, 0},
                             NumberCase{"99999999999", false, 0},
                             // hexadecimal forms; up to FFFFFFFF as the 32-bit pattern
                             NumberCase{"$FF", true, 255}, NumberCase{"xff", true, 255}, NumberCase{"XfF", true, 255},
                             NumberCase{"0x0000FF", true, 255}, NumberCase{"0XFF0000", true, 16711680},
                             NumberCase{"$FFFFFFFF", true, -1}, NumberCase{"$80000000", true, INT32_MIN},
                             NumberCase{"$100000000", false, 0}, NumberCase{"-$10", true, -16},
                             NumberCase{"0x", false, 0}, NumberCase{"$", false, 0}, NumberCase{"$FG", false, 0},
                             NumberCase{"00x10", false, 0},
                             // not a number
                             NumberCase{"255abc", false, 0}, NumberCase{"12.5", false, 0}, NumberCase{"+", false, 0},
                             NumberCase{"-", false, 0}, NumberCase{"+-1", false, 0}, NumberCase{"red", false, 0},
                             NumberCase{"\xEF\xBB\xBF"
                                        "255",
                                        false, 0},
                             NumberCase{"\x89PNG\x01\x02", false, 0},
                             // at most 32 characters form the number; the rest of the word is left unread
                             NumberCase{std::string(30, '0') + "255", true, 25}, NumberCase{k33Ones, false, 0}));

TEST(ColourNumber, WritesDecimalWithoutLineBreak) {
    EXPECT_EQ(WriteColourNumber(16777215), B("16777215"));
    EXPECT_EQ(WriteColourNumber(0), B("0"));
    EXPECT_EQ(WriteColourNumber(-5), B("-5"));
}

TEST(ColourAtStart, NoFileOrADirectoryKeepsWhite) {
    Desktop w;
    w.Open();
    EXPECT_EQ(w.form().color, kColorWhite);
    Desktop d;
    d.machine.files.directories.insert(d.machine.files.Full(L"Color"));
    d.Open();
    EXPECT_FALSE(d.form().Terminated());
    EXPECT_EQ(d.form().color, kColorWhite);
}

TEST(ColourAtStart, FileColoursTheMainWindowAndTheDialogs) {
    Desktop w;
    w.machine.files.Put(L"Color", "255\r\n");
    w.Open();
    EXPECT_EQ(w.form().color, 255u);
    for (Form* f : std::initializer_list<Form*>{&w.windows->restartPrompt, &w.windows->appliedNotice,
                                                &w.windows->saveLoadNotice, &w.windows->damagedSaveNotice})
        EXPECT_EQ(f->color, 255u) << f->name;
}

TEST(ColourAtStart, EmptyFileIsBlack) {
    Desktop w;
    w.machine.files.Put(L"Color", "  \r\n");
    w.Open();
    EXPECT_EQ(w.form().color, kColorBlack);
}

TEST(ColourAtStart, ValueOutsideRgbKeepsWhite) {
    for (const char* text : {"-16777201", "16777216", "$FFFFFFFF"}) {
        Desktop w;
        w.machine.files.Put(L"Color", text);
        w.Open();
        EXPECT_FALSE(w.form().Terminated()) << text;
        EXPECT_EQ(w.form().color, kColorWhite) << text;
    }
}

TEST(ColourAtStart, BadNumberEndsTheProgramThroughTheGuard) {
    Desktop w;
    w.machine.files.Put(L"Color", "2147483648");
    w.Open();
    EXPECT_TRUE(w.form().Terminated());
    EXPECT_EQ(w.ui.messages, std::vector<std::string>{"Korvane|Invalid numeric input. Программа будет закрыта."});
    EXPECT_TRUE(w.machine.Entries("query ").empty());  // the state reading never ran
}

TEST(ColourAtStart, UnreadableFileEndsWithTheSystemsReason) {
    Desktop w;
    w.machine.files.Put(L"Color", "255");
    w.machine.files.unreadable.insert(w.machine.files.Full(L"Color"));
    w.Open();
    EXPECT_TRUE(w.form().Terminated());
    EXPECT_EQ(w.ui.messages, std::vector<std::string>{"Korvane|Access is denied. Программа будет закрыта."});
}

std::vector<std::uint32_t> Colours(Desktop& w) {
    std::vector<std::uint32_t> out;
    for (Form* f : std::initializer_list<Form*>{&w.form(), &w.windows->restartPrompt, &w.windows->appliedNotice,
                                                &w.windows->saveLoadNotice, &w.windows->damagedSaveNotice})
        out.push_back(f->color);
    return out;
}

TEST(ColourPicker, OnlyTheMiddleButtonOpensTheDialog) {
    Desktop w;
    w.Open();
    w.ui.colourAnswer = 255;
    w.form().onMouseDown(MouseButton::Left);
    w.form().onMouseDown(MouseButton::Right);
    EXPECT_TRUE(w.ui.colourDialogOpenedOn.empty());
    EXPECT_FALSE(w.machine.files.Has(L"Color"));
}

TEST(ColourPicker, CancelChangesNothing) {
    Desktop w;
    w.machine.files.Put(L"Color", "255");
    w.Open();
    w.ui.colourAnswer.reset();
    w.form().onMouseDown(MouseButton::Middle);
    EXPECT_EQ(w.ui.colourDialogOpenedOn, std::vector<std::uint32_t>{kColorBlack});
    EXPECT_EQ(Colours(w), std::vector<std::uint32_t>(5, 255u));
    EXPECT_EQ(w.machine.files.Content(L"Color"), "255");
    EXPECT_TRUE(w.machine.Entries("file write").empty());
}

TEST(ColourPicker, ChoiceColoursEveryWindowAndIsKept) {
    Desktop w;
    w.Open();
    w.ui.colourAnswer = 16711680;
    w.form().onMouseDown(MouseButton::Middle);
    EXPECT_EQ(Colours(w), std::vector<std::uint32_t>(5, 16711680u));
    EXPECT_EQ(w.machine.files.Content(L"Color"), "16711680");
    // The dialog opens on the last choice next time.
    w.ui.colourAnswer = 255;
    w.form().onMouseDown(MouseButton::Middle);
    EXPECT_EQ(w.ui.colourDialogOpenedOn, (std::vector<std::uint32_t>{kColorBlack, 16711680u}));
    EXPECT_EQ(w.machine.files.Content(L"Color"), "255");

    // What was written is what the next start reads.
    Desktop again;
    again.machine.files.Put(L"Color", w.machine.files.Content(L"Color"));
    again.Open();
    EXPECT_EQ(Colours(again), std::vector<std::uint32_t>(5, 255u));
}

TEST(ColourPicker, WriteFailureIsReportedAndTheColoursStay) {
    Desktop w;
    w.Open();
    w.machine.files.readOnly.insert(w.machine.files.Full(L"Color"));
    w.ui.colourAnswer = 255;
    w.form().onMouseDown(MouseButton::Middle);
    EXPECT_EQ(w.ui.errorBoxes, std::vector<std::string>{"Korvane x64|Access is denied."});
    EXPECT_TRUE(w.ui.messages.empty());
    EXPECT_FALSE(w.form().Terminated());
    EXPECT_EQ(Colours(w), std::vector<std::uint32_t>(5, 255u));
}

}  // namespace
}  // namespace korvane::test
