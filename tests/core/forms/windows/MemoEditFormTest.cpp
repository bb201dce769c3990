// The long-text box over a field: read-only unless its data set is being edited, "OK"
// writes only a changed text, "Limpar" only where it may write.
#include "CompanyFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/MemoEditForm.h"
#include "platform/data/MemTable.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace kv;

namespace {

// Holds one posted row with a text field and a number field. Since the row is posted, each test
// starts in Browse, the state in which the box must be read-only.
struct MemoEditFormTest : kvtest::CompanyFixture {
    MemTable t;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany({}));
        t.addField(QStringLiteral("OBS"), FieldType::Memo);
        t.addField(QStringLiteral("N"), FieldType::Integer);
        t.open();
        t.append();
        t.setValue("OBS", QStringLiteral("texto antigo"));
        t.post();
    }
};

TEST_F(MemoEditFormTest, ReadOnlyUnlessEditedAndLimparOnlyWhereItMayWrite) {
    TMemoEditForm f(*dm);
    kvtest::onModal<TMemoEditForm>([](TMemoEditForm* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Observações"));
        EXPECT_TRUE(w->cxMemo->isReadOnly());
        // Clicking "Limpar" has no effect here, and "OK" still answers true although there is
        // nothing to write.
        w->btnLimpar->click();
        EXPECT_EQ(w->cxMemo->toPlainText(), QStringLiteral("texto antigo"));
        w->btnOk->click();
    });
    EXPECT_TRUE(f.Execute(t.findField("OBS"), QStringLiteral("Observações")));
    EXPECT_EQ(t.value("OBS").toString(), QStringLiteral("texto antigo"));

    // From here the same form object is run again, this time over a row in editing, so the box has
    // to decide anew at each Execute whether it may write.
    t.edit();
    kvtest::onModal<TMemoEditForm>([](TMemoEditForm* w) {
        if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
            EXPECT_TRUE(w->grab().save(out + QStringLiteral("/texto-longo.png")));
        }
        EXPECT_FALSE(w->cxMemo->isReadOnly());
        w->btnLimpar->click();
        EXPECT_TRUE(w->cxMemo->toPlainText().isEmpty());
        w->btnOk->click();
    });
    EXPECT_TRUE(f.Execute(t.findField("OBS"), QStringLiteral("Observações")));
    EXPECT_TRUE(t.value("OBS").toString().isEmpty());
    // The form outlives its modal run, so its memo can still be read after closing.
    EXPECT_TRUE(f.cxMemo->toPlainText().isEmpty());

    // A number is no text: the box does not open.
    EXPECT_FALSE(f.Execute(t.findField("N"), QStringLiteral("Número")));
    // A missing field is refused like the number. No handler is set for either call, so neither
    // may open the box.
    EXPECT_FALSE(f.Execute(nullptr, QStringLiteral("Nada")));
}

} // namespace
