/*
 * Checks the general helpers for rounding, text and number conversion, dotted codes, EAN codes,
 * files, INI settings and widgets. Many cases are tables of inputs and expected results run in a
 * loop, often with the input in the failure message so that a failing row can be told apart.
 * Expected texts such as month names and decimal commas depend on the Portuguese locale being set
 * before the tests start. The widget and clipboard cases also need a running GUI application
 * object. File cases work inside a TempDir of their own.
 */
#include "TestSupport.h"
#include "core/common/engine/Codes.h"
#include "core/common/engine/Dates.h"
#include "core/common/engine/Ean.h"
#include "core/common/engine/Environment.h"
#include "core/common/engine/Files.h"
#include "core/common/engine/Numbers.h"
#include "core/common/engine/Text.h"
#include "core/forms/windows/WidgetUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Tests run with the Portuguese locale (decimal ",", group " "), set by the test main.

struct RoundCase {
    // May be negative, which rounds to the left of the decimal point: -1 takes 125 to 130.
    int decimals;
    double value;
    double expected;
};

// Each row of the table below runs as a test of its own, so one wrong value does not hide the
// others.
class RoundToDecimalsTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToDecimalsTest, RoundsHalfAwayFromZeroOnTheDecimalForm) {
    const RoundCase& c = GetParam();
    const double got = RoundToDecimals(c.decimals, c.value);
    // The comparison is exact on purpose: the result must be the very double that the expected
    // literal gives, not one close to it.
    EXPECT_EQ(got, c.expected) << "RoundToDecimals(" << c.decimals << ", " << c.value << ")";
    // Rounding -0.004 to two places could leave -0.0, which compares equal to 0.0 and so passes
    // the check above. Only the sign bit tells them apart, and a negative zero could be printed as
    // "-0".
    EXPECT_FALSE(std::signbit(got) && got == 0.0) << "negative zero";
}

// Many of these values are halves in decimal but not in binary. 1.005 is stored slightly below
// itself, so scaling and rounding the raw double can give 1.00 where 1.01 is expected. The same
// tolerance takes 0.49999999999999994 to 1, while 2.0049999 is far enough from the half to stay at
// 2.0. At 1e20 a double has no hundredths left, so the value must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundToDecimalsTest,
    ::testing::Values(RoundCase{0, 2.49, 2}, RoundCase{0, 2.5, 3}, RoundCase{0, 1.49, 1},
                      RoundCase{0, 2.48, 2}, RoundCase{0, -2.6, -3}, RoundCase{0, -2.5, -3},
                      RoundCase{0, 0.5, 1}, RoundCase{2, 1.005, 1.01}, RoundCase{2, 2.345, 2.35},
                      RoundCase{2, 0.115, 0.12}, RoundCase{2, -1.005, -1.01}, RoundCase{2, 10.125, 10.13},
                      RoundCase{2, 2.344, 2.34}, RoundCase{2, 7.0, 7.0},
                      RoundCase{2, 123456789.125, 123456789.13}, RoundCase{2, 9.995, 10.0},
                      RoundCase{2, 0.1 + 0.2, 0.3}, RoundCase{2, -0.004, 0.0}, RoundCase{3, 1.23, 1.23},
                      RoundCase{-1, 125.0, 130.0}, RoundCase{2, 1e20, 1e20},
                      // Computed half cents, stored just below the half.
                      RoundCase{2, 3.5 * 1.15, 4.03}, RoundCase{2, 1.5 * 1.15, 1.73},
                      RoundCase{2, 2.5 * 1.43, 3.58}, RoundCase{2, -(1.5 * 2.05), -3.08},
                      RoundCase{6, 1234567.1234565, 1234567.123457},
                      RoundCase{2, 12345678.125 * 1.0, 12345678.13}, RoundCase{0, 0.49999999999999994, 1},
                      RoundCase{2, 2.0049999, 2.0}));

TEST(MyUtils, DateAndTimeTexts) {
    const QDate d(2024, 3, 7);
    // The 42 milliseconds are dropped by the ISO time and appear as 042 after a colon in the
    // stamp.
    const QTime t(9, 5, 3, 42);
    EXPECT_EQ(DateToISOStr(d), "2024-03-07");
    EXPECT_EQ(DateToStrYMD(d), "20240307");
    EXPECT_EQ(TimeToISOStr(t), "09:05:03");
    EXPECT_EQ(TimeToStrHMS(QTime(21, 5, 3)), "210503");
    EXPECT_EQ(DateTimeToStampStr(QDateTime(d, t)), "2024-03-07 09:05:03:042");
    EXPECT_EQ(GetYear(d), 2024);

    // The list starts with an entry that must be gone afterwards: filling replaces the content, so
    // the count is 12 and not 13.
    QStringList months = {"old"};
    FillMonthNames(&months);
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.first(), "janeiro");
    FillMonthNames(nullptr);
}

TEST(MyUtils, FloatToStrDotIgnoresTheLocale) {
    EXPECT_EQ(FloatToStrDot(1234.5), "1234.5");
    EXPECT_EQ(FloatToStrDot(-2), "-2");
    // The sum is really 0.30000000000000004. The text is cut to fewer significant digits, so this
    // tail does not reach it.
    EXPECT_EQ(FloatToStrDot(0.1 + 0.2), "0.3");
    // Every comma is replaced, with no check that the text is a number.
    EXPECT_EQ(CommaToDot("1,5,6"), "1.5.6");
}

TEST(MyUtils, CleanStrToFloat) {
    // The dot counts as a group mark and the comma as the decimal one, so "1.234,50 €" gives
    // 1234.5. A minus counts in front of the digits, even after a currency sign, but not behind
    // them: "12,5-" is 12.5.
    const struct {
        const char* text;
        double expected;
    } cases[] = {{"-5", -5}, {"1.234,50 €", 1234.5}, {"€ -12,5", -12.5}, {"12,5-", 12.5}, {"  7 ", 7}};
    for (const auto& c : cases) EXPECT_EQ(CleanStrToFloat(QString::fromUtf8(c.text)), c.expected) << c.text;
    // Text with no digits or with a second comma throws instead of passing for zero, so callers
    // must be ready for the exception.
    for (const char* bad : {"", "abc", "-", "1,2,3"})
        EXPECT_THROW(CleanStrToFloat(QString::fromUtf8(bad)), EConvertError) << bad;
}

TEST(MyUtils, YesWordsAndBooleans) {
    // Words that are not recognised, "verdadeiro" among them, count as false and raise no error.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"sim", true}, {"S", true},           {"yes", true}, {"-1", true},  {"True", true},
                 {"0", false},  {"verdadeiro", false}, {"", false},   {"não", false}};
    for (const auto& c : cases) EXPECT_EQ(TextIsTrue(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(BoolToSimNao(true), "Sim");
    EXPECT_EQ(BoolToSimNao(false), QString::fromUtf8("Não"));
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_EQ(IifVariant(true, 1, "b"), QVariant(1));
    EXPECT_EQ(IifVariant(false, 1, "b"), QVariant("b"));
}

TEST(StrUnit, StartsWithText) {
    // An empty prefix matches, and a text shorter than its prefix does not.
    const struct {
        const char* text;
        const char* prefix;
        bool ignoreCase;
        bool expected;
    } cases[] = {{"S=ABC", "s=", true, true},
                 {"S=ABC", "s=", false, false},
                 {"S=ABC", "S=", false, true},
                 {"abc", "", false, true},
                 {"ab", "abc", true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(StartsWithText(c.text, c.prefix, c.ignoreCase), c.expected) << c.text << " " << c.prefix;
}

TEST(StrUnit, ExtractBetween) {
    // The search begins at the given index: in "a=1|b=2|" index 4 is the b, so the first pair is
    // skipped and the result is "2". The closing mark must follow the opening one, so "Result=1"
    // and "x|1=" both give an empty text. So does a start beyond the end.
    const struct {
        const char* text;
        int start;
        const char* expected;
    } cases[] = {{"Result=1|id", 0, "1"}, {"Result=1", 0, ""}, {"a=1|b=2|", 4, "2"},
                 {"x|1=", 0, ""},         {"=|", 0, ""},       {"abc", 10, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ExtractBetween(c.text, c.start, '=', '|'), c.expected) << c.text << " from " << c.start;
}

TEST(StrUnit, PaddingCountingAndHex) {
    // Padding does not cut: a text already longer than the width comes back whole.
    EXPECT_EQ(PadLeftStr("12345", 3, '0'), "12345");
    EXPECT_EQ(PadLeftStr("7", 3, '0'), "007");
    EXPECT_EQ(PadRightStr("7", 3, '*'), "7**");
    EXPECT_EQ(CountChar("a.b.c", '.'), 2);
    EXPECT_EQ(RemoveSpaces(" a b  c "), "abc");
    EXPECT_EQ(ReverseText("abc"), "cba");
    EXPECT_EQ(BytesToHex(QByteArray("\x01\xab\xff", 3)), "01ABFF");
    // A pair that is not hexadecimal becomes a zero byte, so the bytes after it keep their
    // positions. The expected array needs its explicit length, because the zero would otherwise
    // end it.
    EXPECT_EQ(HexToText("41zz42"), QByteArray("A\0B", 3));
    // A single digit left at the end makes no byte and is dropped.
    EXPECT_EQ(HexToText("4142F"), "AB");
    EXPECT_EQ(HexToText(BytesToHex("round trip")), "round trip");
    EXPECT_EQ(HexToInt64Def("FF"), 255);
    EXPECT_EQ(HexToInt64Def("xyz"), 0);
    EXPECT_EQ(HexToInt64Def(""), 0);
    // Sixteen digits are read as the full 64-bit pattern, so all ones is -1 and not an overflow
    // that would fall back to 0.
    EXPECT_EQ(HexToInt64Def("FFFFFFFFFFFFFFFF"), -1);
}

TEST(MyUtils, CodesAndDescriptions) {
    // The parent is what stands before the last dot. A code with no dot has an empty parent, while
    // its last level is the whole code.
    EXPECT_EQ(GetParentCode("01.02.03"), "01.02");
    EXPECT_EQ(GetParentCode("01"), "");
    EXPECT_EQ(GetCodeLastLevel("01.02.15"), "15");
    EXPECT_EQ(GetCodeLastLevel("0102"), "0102");

    EXPECT_EQ(SplitCodeDesc("A12 - Cimento", 0), "A12");
    EXPECT_EQ(SplitCodeDesc("A12 - Cimento", 1), "Cimento");
    // Without the separator there is nothing to split, so the whole text is returned even for the
    // second part.
    EXPECT_EQ(SplitCodeDesc("ABC", 1), "ABC");
    // The cut is made at the first separator, so a description may contain " - " itself. The
    // spaces belong to the separator, which is why "A-B" stays in one piece below.
    EXPECT_EQ(GetDescFromCodeDesc("A - B - C"), "B - C");
    EXPECT_EQ(GetCodeFromCodeDesc("A-B"), "A-B");

    const QStringList list = {"X1 - Areia", "X2 - Brita"};
    EXPECT_EQ(GetListItemCode(&list, 1), "X2");
    EXPECT_EQ(GetListItemCodeDescPart(&list, 0, 1), "Areia");
    // An index outside the list gives an empty text, so a control with no selection can pass its
    // -1 directly.
    EXPECT_EQ(GetListItemCode(&list, 2), "");
    EXPECT_EQ(GetListItemCode(&list, -1), "");
    EXPECT_EQ(GetListItemCode(nullptr, 0), "");

    QStringList pieces = {"first"};
    // Pieces are added after what the list already holds, and empty ones are skipped.
    SplitToList("a;;b;", ';', pieces);
    EXPECT_EQ(pieces, QStringList({"first", "a", "b"}));

    // Backslash, slash and semicolon all end a folder part, whatever the platform the test runs
    // on.
    EXPECT_EQ(ExtractFileNameAny("c:\\dir\\a.txt"), "a.txt");
    EXPECT_EQ(ExtractFileNameAny("/srv/x/b.pdf"), "b.pdf");
    EXPECT_EQ(ExtractFileNameAny("one;two"), "two");
    EXPECT_EQ(ExtractFileNameAny("plain"), "plain");
    EXPECT_EQ(ServerPathDelimiter(true), "/");
    EXPECT_EQ(ServerPathDelimiter(false), "\\");
}

TEST(MyUtils, EanCheckDigit) {
    // Weights 3 and 1 alternate from the right, so one rule serves both lengths. For 9638507 the
    // sum is 21+0+15+8+9+6+27 = 86, and 4 brings it to the next ten. Empty or non-numeric input
    // gives an empty text.
    const struct {
        const char* digits;
        const char* expected;
    } cases[] = {{"590123412345", "5901234123457"},
                 {"9638507", "96385074"},
                 {"400638133393", "4006381333931"},
                 {"0000000", "00000000"},
                 {"", ""},
                 {"12a4", ""}};
    for (const auto& c : cases) EXPECT_EQ(AddEANCheckDigit(c.digits), c.expected) << c.digits;
}

TEST(MyUtils, MakeEanCode) {
    int counter = 5;
    // The code is a seven-digit prefix, the counter padded to five digits and the check digit:
    // 2111111, 00005, 1. The eight-digit form below has three digits of prefix and four of
    // counter.
    EXPECT_EQ(MakeEANCode("", counter, 13), "2111111000051");
    // The counter is passed by reference and moves on only when a code was made.
    EXPECT_EQ(counter, 6);
    counter = 5;
    EXPECT_EQ(MakeEANCode("", counter, 8), "21100055");
    counter = 42;
    // A longer prefix is cut to its first seven digits: 5601234, then 00042, then the check digit
    // 9.
    EXPECT_EQ(MakeEANCode("560123456789", counter, 13), "5601234000429");
    EXPECT_EQ(counter, 43);

    // A counter that no longer fits would make a code of the wrong length.
    counter = 100000;
    EXPECT_EQ(MakeEANCode("5601234", counter, 13), "");
    EXPECT_EQ(counter, 100000);
    counter = 10000;
    EXPECT_EQ(MakeEANCode("560", counter, 8), "");
    // Nor does a prefix that is not all digits use a number up.
    counter = 7;
    EXPECT_EQ(MakeEANCode("AB1", counter, 8), "");
    EXPECT_EQ(counter, 7);
    EXPECT_FALSE(EANCodeProblem("AB1", 7, 8).isEmpty());
    // An empty answer means that no problem was found. 99999 is the largest counter that fits in
    // the five digits.
    EXPECT_TRUE(EANCodeProblem("", 99999, 13).isEmpty());
}

TEST(MyUtils, Environment) {
    const QString temp = GetTempDirectory();
    // The closing slash lets callers append a file name directly.
    EXPECT_TRUE(temp.endsWith('/'));
    EXPECT_TRUE(QDir(temp).exists());

    const QString host = GetComputerNameUpper();
    EXPECT_LE(host.size(), 15);
    EXPECT_EQ(host, host.toUpper());

    const QString version = GetAppVersion();
    // Four numeric parts are required, and the next check wants them to begin with the version set
    // by the build.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(version).hasMatch())
        << version.toStdString();
    EXPECT_TRUE(version.startsWith(QString::fromLatin1(KV_VERSION)));
}

TEST(MyUtils, ListFiles) {
    kvtest::TempDir dir;
    // The names cover an upper-case extension, no extension and a dot inside the name.
    for (const char* name : {"report.fr3", "other.FR3", "notes.txt", "readme", "v1.2.fr3"}) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("pasta");

    QStringList names = {"kept"};
    // With false the last extension is cut, so v1.2.fr3 becomes "v1.2". The mask ignores case, and
    // the sorted names go after the existing entry.
    ListFiles(names, dir.file("*.fr3"), false);
    EXPECT_EQ(names, QStringList({"kept", "other", "report", "v1.2"}));

    names.clear();
    ListFiles(names, dir.file("*"), true);
    // With true the names stay whole, and the subfolder is listed among the files.
    EXPECT_EQ(names, QStringList({"notes.txt", "other.FR3", "pasta", "readme", "report.fr3", "v1.2.fr3"}));

    names.clear();
    ListFiles(names, dir.file("r*"), false);
    EXPECT_EQ(names, QStringList({"readme", "report"}));
}

TEST(MyUtils, CopyToClipboard) {
    const QStringList lines = {"um", "dois"};
    // -1 copies the whole list, one line under the other, and an index from zero copies a single
    // line. Other indexes are refused.
    ASSERT_TRUE(CopyToClipboard(&lines, -1));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "um\ndois");
    ASSERT_TRUE(CopyToClipboard(&lines, 1));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "dois");
    EXPECT_FALSE(CopyToClipboard(&lines, 2));
    EXPECT_FALSE(CopyToClipboard(&lines, -2));
    EXPECT_FALSE(CopyToClipboard(nullptr, -1));
}

TEST(MyUtils, SetControlsEnabledReachesNestedControls) {
    QWidget panel;
    auto* inner = new QWidget(&panel);
    auto* edit = new QLineEdit(inner);
    // Qt keeps a child that was disabled explicitly disabled when its parent is enabled. The edit
    // can therefore become enabled only if the call goes down through the inner widget to it.
    edit->setEnabled(false);
    SetControlsEnabled(&panel, true);
    EXPECT_TRUE(edit->isEnabled());
    SetControlsEnabled(&panel, false);
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    SetControlsEnabled(inner, true); // a disabled parent still holds it
    EXPECT_FALSE(edit->isEnabled());
    SetControlsEnabled(nullptr, true);
}

TEST(MyUtils, CreateEmbeddedFormFillsThePanel) {
    QWidget panel;
    panel.resize(300, 200);
    // The arguments after the panel go on to the form's constructor.
    auto* form = CreateEmbeddedForm<QLabel>(&panel, QStringLiteral("conteúdo"));
    EXPECT_EQ(form->parentWidget(), &panel);
    EXPECT_FALSE(form->isWindow());
    ASSERT_NE(panel.layout(), nullptr);
    EXPECT_EQ(panel.layout()->indexOf(form), 0);
    panel.show();
    // A layout sets geometry only when it runs. Showing the panel and activating its layout makes
    // that happen before the comparison, without waiting for events.
    panel.layout()->activate();
    EXPECT_EQ(form->geometry(), panel.rect());

    // Without a panel the form has no parent to delete it, so the caller owns it, and it is a
    // window of its own.
    std::unique_ptr<QLabel> alone(CreateEmbeddedForm<QLabel>(nullptr));
    EXPECT_TRUE(alone->isWindow());
}

TEST(MyUtils, GetCheckedItems) {
    QListWidget list;
    for (int i = 0; i < 3; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("item %1").arg(i), &list);
        item->setData(Qt::UserRole, i * 10);
        // The middle item is left unchecked, so the results must skip it and still keep the list's
        // order and each item's own data.
        item->setCheckState(i == 1 ? Qt::Unchecked : Qt::Checked);
    }
    const QList<CheckedItem> checked = GetCheckedItems(&list);
    ASSERT_EQ(checked.size(), 2);
    EXPECT_EQ(checked[0].text, "item 0");
    EXPECT_EQ(checked[1].text, "item 2");
    EXPECT_EQ(checked[1].data, QVariant(20));
    EXPECT_TRUE(GetCheckedItems(nullptr).isEmpty());
}

TEST(MyUtils, FindTreeListNodeSearchesDepthFirstInTheSecondColumn) {
    QTreeWidget tree;
    tree.setColumnCount(2);
    // "02" stands in the second column twice, and once more in the first column of the deepest
    // item, so both the search order and the column searched show in the result.
    auto* first = new QTreeWidgetItem(&tree, {"a", "01"});
    auto* child = new QTreeWidgetItem(first, {"b", "02"});
    auto* grandChild = new QTreeWidgetItem(child, {"02", "03"});
    new QTreeWidgetItem(&tree, {"c", "02"});

    EXPECT_EQ(FindTreeListNode(&tree, "01"), first);
    EXPECT_EQ(FindTreeListNode(&tree, "02"), child); // before the later top-level node
    EXPECT_EQ(FindTreeListNode(&tree, "03"), grandChild);
    EXPECT_EQ(FindTreeListNode(&tree, "b"), nullptr); // first column not searched
    EXPECT_EQ(FindTreeListNode(&tree, ""), nullptr);
    EXPECT_EQ(FindTreeListNode(nullptr, "01"), nullptr);
}

TEST(MyUtils, FontAndFormPositionInIni) {
    kvtest::TempDir dir;
    const QString file = dir.file("user.ini");

    QFont font(QStringLiteral("DejaVu Sans"), 13);
    font.setBold(true);
    font.setStrikeOut(true);
    ASSERT_TRUE(SaveFontToIni(file, "Grelha", font, QColor(10, 20, 30)));
    // The style flags are kept in one number: bold with strike-out gives 9.
    EXPECT_EQ(ReadIniString(file, "Grelha", "Style"), "9");
    // Blue takes the high byte and red the low one, so this colour is written as 1971210.
    EXPECT_EQ(ReadIniString(file, "Grelha", "Color"), QString::number(30 << 16 | 20 << 8 | 10));

    // The starting font differs from the saved one in family, size and flags, so a value that was
    // not loaded would show. The section is asked for in lower case, as names are matched without
    // regard to case.
    QFont loaded(QStringLiteral("Serif"), 8);
    QColor color;
    LoadFontFromIni(file, "grelha", loaded, &color);
    EXPECT_EQ(loaded.family(), "DejaVu Sans");
    EXPECT_EQ(loaded.pointSize(), 13);
    EXPECT_TRUE(loaded.bold());
    EXPECT_FALSE(loaded.italic());
    EXPECT_TRUE(loaded.strikeOut());
    EXPECT_EQ(color, QColor(10, 20, 30));

    // Absent keys keep what the font had.
    ASSERT_TRUE(WriteIniString(file, "Outra", "Size", "15"));
    QFont partial(QStringLiteral("Serif"), 8);
    partial.setItalic(true);
    QColor untouched(Qt::red);
    LoadFontFromIni(file, "Outra", partial, &untouched);
    EXPECT_EQ(partial.family(), "Serif");
    EXPECT_EQ(partial.pointSize(), 15);
    EXPECT_TRUE(partial.italic());
    EXPECT_EQ(untouched, QColor(Qt::red));

    QWidget form;
    form.setObjectName("FichaForm");
    form.resize(320, 240);
    form.move(40, 50);
    ASSERT_TRUE(SaveFormPosToIni(file, "Ficha", &form));
    EXPECT_EQ(ReadIniString(file, "Ficha", "Name"), "FichaForm");

    // The size and position come back into another widget, and the different objectName of the
    // saved form does not prevent that.
    QWidget other;
    other.resize(100, 100);
    LoadFormPosFromIni(file, "Ficha", &other);
    EXPECT_EQ(other.size(), QSize(320, 240));
    EXPECT_EQ(other.pos(), QPoint(40, 50));

    // A position no screen shows is not taken; the size still is.
    ASSERT_TRUE(WriteIniString(file, "Longe", "Left", "50000"));
    ASSERT_TRUE(WriteIniString(file, "Longe", "Width", "200"));
    QWidget far;
    far.move(10, 20);
    far.resize(100, 100);
    LoadFormPosFromIni(file, "Longe", &far);
    EXPECT_EQ(far.pos(), QPoint(10, 20));
    // Only Left and Width were written, so the width becomes 200 and the height keeps its 100.
    EXPECT_EQ(far.size(), QSize(200, 100));
}

TEST(MyUtils, IniStringRoutines) {
    kvtest::TempDir dir;
    const QString file = dir.file("a.ini");
    // Reading from a file that does not exist yet gives an empty text, not an error.
    EXPECT_EQ(ReadIniString(file, "S", "K"), "");
    ASSERT_TRUE(WriteIniString(file, "S", "K", "valor"));
    EXPECT_EQ(ReadIniString(file, "s", "k"), "valor");
    // Missing folders are not created, and the failure is reported through the return value.
    EXPECT_FALSE(WriteIniString(dir.file("no/such/folder.ini"), "S", "K", "v"));
}

} // namespace
