// A record's picture: stored with its format, read back in it (JPEG when none is named,
// by its content when the name is wrong), and refused when the file is no picture.
#include "core/forms/windows/PictureField.h"
#include "TestSupport.h"
#include "core/common/engine/Fotos.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Gives an 8 by 6 red image as file bytes in the named format. Equal calls give equal bytes, which
// lets the export test compare a file with a fresh encoding.
QByteArray encoded(const char* format) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct PictureFieldTest : ::testing::Test {
    kvtest::TempDir dir;
    MemTable t;
    QStringList shown;
    // Collects message texts and answers OK, so no dialog blocks the test. It is declared after
    // shown and so destroyed before the list it writes to.
    ScopedMessageSink sink{[this](MessageKind, const QString&, const QString& text) {
        shown << text;
        return int(AnswerOk);
    }};

    void SetUp() override {
        t.addField("FOTO", FieldType::Blob);
        t.addField("FORMATO_FOTO", FieldType::String, 10);
        t.open();
        t.append();
        // The posted row has both columns null and is in Browse, so any change of state in a test
        // comes from the picture field.
        t.post();
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.file(name);
        kvtest::writeFile(path, bytes);
        return path;
    }
};

TEST_F(PictureFieldTest, APngComesBackAsPngAndTheRowIsPutInEditing) {
    TPictureField f(t, "FOTO", "FORMATO_FOTO");
    // Load puts the row in editing and fills both columns but does not post; that is left to the
    // caller.
    ASSERT_TRUE(f.Load(file("casa.png", encoded("PNG"))));
    EXPECT_EQ(t.state(), DataSetState::Edit);
    EXPECT_EQ(t.value("FORMATO_FOTO").toString(), "png");
    t.post();
    TPictureField again(t, "FOTO", "FORMATO_FOTO");
    // A second field on the same row shows that the picture comes from the stored columns and not
    // from what the first one kept in memory.
    again.ShowRow();
    EXPECT_FALSE(again.Image().isNull());
    EXPECT_EQ(again.Image().size(), QSize(8, 6));

    // Exported as stored, byte for byte.
    const QString out = dir.file("saida.png");
    EXPECT_TRUE(again.Export(out));
    EXPECT_EQ(kvtest::readFile(out), encoded("PNG"));
}

TEST_F(PictureFieldTest, AnEmptyFormatReadsAsJpegAndAWrongOneByItsContent) {
    // The first two rows have no format, null or empty, and are read as JPEG. The last two hold
    // PNG bytes under another name, so the reader must fall back on the content.
    const struct {
        const char* stored;
        QVariant formato;
    } cases[] = {{"JPEG", QVariant()}, {"JPEG", ""}, {"PNG", "jpg"}, {"PNG", "bmp"}};
    for (const auto& c : cases) {
        t.edit();
        t.setValue("FOTO", encoded(c.stored));
        t.setValue("FORMATO_FOTO", c.formato);
        t.post();
        TPictureField f(t, "FOTO", "FORMATO_FOTO");
        f.ShowRow();
        EXPECT_FALSE(f.Image().isNull()) << c.stored << " " << c.formato.toString().toStdString();
    }
}

TEST_F(PictureFieldTest, WhatIsNoPictureIsRefusedAndLeavesTheRow) {
    TPictureField f(t, "FOTO", "FORMATO_FOTO");
    // One file has a name that is no picture's, the other has a picture's name over plain text.
    // Each must give exactly one message, hence the clear at the start of each turn.
    for (const QString& path : {file("notas.txt", "texto"), file("falsa.png", "não é png")}) {
        shown.clear();
        EXPECT_FALSE(f.Load(path));
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(t.state(), DataSetState::Browse);
        EXPECT_TRUE(isNullValue(t.value("FOTO")));
    }
    // A pasted picture is a bitmap; clearing empties both columns.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The row is still in Browse after the two refusals, so Paste has to manage without an edit()
    // call from outside.
    f.Paste(image);
    EXPECT_EQ(t.value("FORMATO_FOTO").toString(), "bmp");
    EXPECT_FALSE(f.Image().isNull());
    f.Clear();
    EXPECT_TRUE(isNullValue(t.value("FOTO")));
    EXPECT_TRUE(isNullValue(t.value("FORMATO_FOTO")));
}

} // namespace
