#include "masterdata/vcard/windows/VCardDlg.h"
#include "ModalWindows.h"
#include "SystemFixture.h"
#include "TestSupport.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/MessageBoxes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// The dialog leaves the file name as typed while its name box has the focus, as it has
// once shown: the box gives it up first.
void selectVCardFile(QFileDialog* d, const QString& file) {
    if (QWidget* focus = d->focusWidget()) focus->clearFocus();
    d->selectFile(file);
}

} // namespace

// A customer of the company's own table goes out as a card through the save dialog and
// comes back through the open dialog onto the same customer, found by its name.
TEST(VCardDlg, ExportAndImportThroughTheDialogsOnTheCustomersDataSet) {
    kvtest::SystemFixture sys;
    kvtest::TempDir dir;
    QStringList texts;
    ScopedMessageSink sink{[&](MessageKind, const QString&, const QString& text) {
        texts << text;
        return int(QMessageBox::Yes);
    }};
    FibDataSet clientes(sys.company());
    clientes.setSelectSql(
        QStringLiteral("SELECT ID, PK, NOME, CONTACTO, MORADA, LOCALIDADE, EMAIL, TELEFONE1 "
                       "FROM CLIENTES ORDER BY ID"));
    clientes.setUpdateTableName(QStringLiteral("CLIENTES"));
    clientes.setKeyGenerator(QStringLiteral("ID"));
    clientes.setNeverWrittenFields(QStringLiteral("PK"));
    clientes.generateModifySql();
    clientes.open();
    clientes.append();
    clientes.setValue(QStringLiteral("NOME"), QStringLiteral("Construções Ávila, Lda"));
    clientes.setValue(QStringLiteral("CONTACTO"), QStringLiteral("Eng. João"));
    clientes.setValue(QStringLiteral("MORADA"), QStringLiteral("Rua do Sol, 5"));
    clientes.setValue(QStringLiteral("EMAIL"), QStringLiteral("geral@avila.example"));
    clientes.post();
    const QVariant id = clientes.value(QStringLiteral("ID"));

    // Save: the title, and ".vcf" added to a name typed without it.
    QString title;
    kvtest::onModal<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        selectVCardFile(d, dir.file(QStringLiteral("avila")));
        d->QDialog::accept(); // not QFileDialog::accept, which checks the name against the disk
    });
    ASSERT_TRUE(SaveEntidadeToVCardDlg(nullptr, clientes)) << texts.join(" | ").toStdString();
    EXPECT_EQ(title, QStringLiteral("Guardar ficheiros vCard"));
    const QString card = dir.file(QStringLiteral("avila.vcf"));
    ASSERT_TRUE(QFileInfo::exists(card));

    // The customer changes meanwhile; importing the card offers it for update.
    clientes.edit();
    clientes.setValue(QStringLiteral("CONTACTO"), QStringLiteral("outro"));
    clientes.setValue(QStringLiteral("NOME"), QStringLiteral("CONSTRUÇÕES ÁVILA, LDA"));
    clientes.post();
    clientes.first();
    kvtest::onModal<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        selectVCardFile(d, card);
        d->QDialog::accept(); // not QFileDialog::accept, which checks the name against the disk
    });
    ASSERT_TRUE(LoadEntidadeFromVCardDlg(nullptr, clientes)) << texts.join(" | ").toStdString();
    EXPECT_EQ(title, QStringLiteral("Abrir ficheiro vCard"));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Já existe um contacto com este nome. Quer actualiza-lo?")});
    EXPECT_FALSE(clientes.controlsDisabled());
    Transaction tr(sys.company(), TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT COUNT(*), MAX(CONTACTO), MAX(NOME) FROM CLIENTES WHERE ID = :ID"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Eng. João"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Construções Ávila, Lda"));

    // Cancelling either dialog does nothing.
    kvtest::onModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(LoadEntidadeFromVCardDlg(nullptr, clientes));
    // The save dialog starts where the last card was saved.
    QString startsIn;
    kvtest::onModal<QFileDialog>([&](QFileDialog* d) {
        startsIn = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_FALSE(SaveEntidadeToVCardDlg(nullptr, clientes));
    EXPECT_EQ(startsIn, QDir(dir.path()).absolutePath());
}
