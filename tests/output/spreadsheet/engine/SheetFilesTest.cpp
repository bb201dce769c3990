// Opening and saving workbooks and blobs: the content decides the format, the companion
// follows a saved file, and what is no workbook is refused with its message.
#include "output/spreadsheet/engine/SheetFiles.h"

#include "output/spreadsheet/engine/SheetXlsx.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

class SheetFilesTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    FunctionRegistry functions;

    SheetFilesTest() {
        functions.add({QStringLiteral("DOBRO"), 1, 1, false, false,
                       [](const CalcContext&, std::span<const CalcValue> a) {
                           return CalcValue::number(a[0].num * 2);
                       }});
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Two sheets, a value, a native formula and one with the custom function.
    Workbook sample() {
        Workbook book;
        book.sheets.resize(2);
        book.sheets[0].name = QStringLiteral("Folha1");
        book.sheets[1].name = QStringLiteral("Folha2");
        SheetCalc calc(book, functions);
        calc.setInput(0, 0, 0, QStringLiteral("4"));
        calc.setInput(0, 1, 0, QStringLiteral("=A1*3"));
        calc.setInput(1, 4, 2, QStringLiteral("=DOBRO(Folha1!A1)"));
        return book;
    }
};

TEST_F(SheetFilesTest, ASavedWorkbookOpensWithItsCompanion) {
    const QString written = SaveWorkbookFile(sample(), path("livro.xls"), functions);
    EXPECT_EQ(written, path("livro.xlsx"));
    EXPECT_TRUE(QFile::exists(path("livro.xli")));
    Workbook book;
    SheetCalc calc(book, functions);
    OpenWorkbookFile(written, calc);
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.sheets[0].formula(1, 0), QStringLiteral("=A1*3"));
    EXPECT_EQ(book.sheets[1].formula(4, 2), QStringLiteral("=DOBRO(Folha1!A1)"));
    calc.setInput(0, 0, 0, QStringLiteral("5"));
    EXPECT_EQ(Sheet::CellText(book.sheets[0].cell(1, 0)), QStringLiteral("15"));
    EXPECT_EQ(Sheet::CellText(book.sheets[1].cell(4, 2)), QStringLiteral("10"));
}

TEST_F(SheetFilesTest, AWorkbookWithoutCustomFunctionsLeavesAnEmptyCompanion) {
    Workbook book;
    book.sheets.resize(1);
    book.sheets[0].name = QStringLiteral("Folha1");
    book.sheets[0].setCell(0, 0, qlonglong(1));
    SaveWorkbookFile(book, path("simples.xlsx"), functions);
    QFile companion(path("simples.xli"));
    ASSERT_TRUE(companion.exists());
    EXPECT_EQ(companion.size(), 0);
}

TEST_F(SheetFilesTest, WhatIsNoWorkbookIsRefusedKeepingWhatWasLoaded) {
    const QByteArray good = WorkbookXlsxBytes(sample(), dir.path());
    struct Case {
        const char* title;
        const char* name;
        std::function<void(SheetFilesTest&, const QString&)> make;
        WorkbookLimits limits;
        bool workbookKept; // the workbook read before the companion failed
    };
    WorkbookLimits small;
    small.partBytes = 200;
    const std::vector<Case> cases = {
        {"a text file named .xlsx",
         "texto.xlsx",
         [](SheetFilesTest& t, const QString& n) { t.write(n, "Código;Nome\n1;A\n"); },
         {},
         false},
        {"a part inflating past the limit", "grande.xlsx",
         [&](SheetFilesTest& t, const QString& n) { t.write(n, good); }, small, false},
        {"a truncated zip",
         "cortado.xlsx",
         [&](SheetFilesTest& t, const QString& n) { t.write(n, good.left(good.size() / 2)); },
         {},
         false},
        {"a companion naming sheet 9",
         "folha9.xlsx",
         [&](SheetFilesTest& t, const QString& n) {
             t.write(n, good);
             t.write(n.chopped(5) + QStringLiteral(".xli"),
                     "[Custom Function0]\r\nLine 0=9, 0, 0 =DOBRO(1)\r\n");
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString name = path(c.name);
        c.make(*this, name);
        Workbook book;
        book.sheets.resize(1);
        book.sheets[0].name = QStringLiteral("Folha1");
        SheetCalc calc(book, functions);
        try {
            OpenWorkbookFile(name, calc, c.limits);
            ADD_FAILURE() << "opened";
        } catch (const SpreadsheetError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Ficheiro inválido: ") + name);
        }
        EXPECT_EQ(book.sheets.size(), c.workbookKept ? 2 : 1);
        if (c.workbookKept) {
            EXPECT_EQ(Sheet::CellText(book.sheets[0].cell(1, 0)), QStringLiteral("12"));
        }
    }
}

TEST_F(SheetFilesTest, ABlobHoldsTheFileAndRefusesWhatIsNot) {
    const Workbook fresh = WorkbookFromBlob(QByteArray(), dir.path());
    ASSERT_EQ(fresh.sheets.size(), 1);
    EXPECT_EQ(fresh.sheets[0].name, QStringLiteral("Folha1"));

    const QByteArray blob = WorkbookToBlob(sample(), dir.path());
    EXPECT_TRUE(blob.startsWith("PK\x03\x04"));
    const Workbook back = WorkbookFromBlob(blob, dir.path());
    EXPECT_EQ(back.sheets.size(), 2);
    EXPECT_EQ(back.sheets[0].formula(1, 0), QStringLiteral("=A1*3"));

    try {
        WorkbookFromBlob(QByteArray("\x13\x37\x00\x42\x99\xFE\x01\x02\x03\x04", 10), dir.path());
        ADD_FAILURE() << "read";
    } catch (const SpreadsheetError& e) {
        EXPECT_STREQ(e.what(), "Formato de dados inválido");
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("folha-*")}, QDir::Files).isEmpty());
}

} // namespace
