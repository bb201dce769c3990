// "Exportação SAFT-PT" offscreen: the period it proposes, the paths it refuses, what an
// export stopped by the writer and a written one show, and the command that opens it.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "output/mail/windows/EmailHTMLEditorForm.h"
#include "output/saft/engine/Saft.h"
#include "output/saft/windows/SaftForm.h"
#include "output/windows/OutputWindows.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace kv;

namespace {

const QString kEmpresa = QStringLiteral(
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras SA', EMPRESA_NIF = '501234567', EMPRESA_MORADA = 'Rua 1', "
    "EMPRESA_LOCALIDADE = 'Viseu', EMPRESA_CODIGO_POSTAL = '3500-001' WHERE FILIAL = '';\n");

struct SaftFormTest : CompanyUserFixture {
    std::unique_ptr<TSaftForm> form;
    void SetUp() override {
        static const bool registado = (RegisterOutput(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(QString(), TSaftForm::kMenu, kAllRights));
        exec(kEmpresa);
        form = std::make_unique<TSaftForm>(*dm);
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        form.reset();
        CompanyUserFixture::TearDown();
    }
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(SaftFormTest, ItProposesTheYearSoFarRefusesBadPathsAndReportsOnlyWhatTheWriterWrote) {
    const QString ficheiro = home.file(QStringLiteral("saft.xml"));
    int tipos = 0;
    kvtest::onModal<TSaftForm>([&](TSaftForm* f) {
        EXPECT_EQ(f->deDeData->date(), QDate(QDate::currentDate().year(), 1, 1));
        EXPECT_EQ(f->deAteData->date(), QDate::currentDate());
        EXPECT_TRUE(f->beFilePath->text().isEmpty());
        tipos = f->TiposGrid->dataSet() ? f->TiposGrid->dataSet()->recordCount() : 0;
        screenshot(f, QStringLiteral("saft"));

        f->btnAvancar->click();
        f->beFilePath->setText(home.file(QStringLiteral("nao/existe/saft.xml")));
        f->btnAvancar->click();
        EXPECT_EQ(texts,
                  (QStringList{QStringLiteral("Deve indicar um ficheiro de destino para a exportação!"),
                               QStringLiteral("O caminho indicado não existe!")}));

        // Written twice to the same path: the second replaces the first, and with the
        // mail box checked it goes to the composer, for the user to address.
        f->beFilePath->setText(ficheiro);
        texts.clear();
        EXPECT_TRUE(f->Exportar());
        f->ckbSendMail->setChecked(true);
        bool composto = false;
        kvtest::onModal<TDocEmailComposeForm>([&](TDocEmailComposeForm* c) {
            composto = true;
            EXPECT_TRUE(c->teTO->text().isEmpty());
            EXPECT_EQ(c->teAssunto->text(), QStringLiteral("Ficheiro SAF-T"));
            ASSERT_EQ(c->lbAnexos->count(), 1);
            EXPECT_EQ(c->lbAnexos->item(0)->text(), ficheiro);
            c->reject();
        });
        EXPECT_TRUE(f->Exportar());
        EXPECT_TRUE(composto);
        f->ckbSendMail->setChecked(false);
        EXPECT_EQ(texts, (QStringList{QStringLiteral("O ficheiro SAF-T foi gerado com sucesso!"),
                                      QStringLiteral("O ficheiro SAF-T foi gerado com sucesso!")}));

        // Stopped by the writer: its message only, even with a file at the path.
        exec(QStringLiteral("UPDATE TAB_GERAL SET EMPRESA_NIF = NULL;"));
        f->ckbSendMail->setChecked(true);
        texts.clear();
        EXPECT_FALSE(f->Exportar());
        EXPECT_EQ(texts.size(), 1) << shown();
        EXPECT_TRUE(QFile::exists(ficheiro));
        f->btnCancelar->click();
    });
    EXPECT_FALSE(form->Execute());
    // FT, FR, FS, NC and ND: the customers' sales documents.
    EXPECT_EQ(tipos, 5);
}

// A file that fails the schema once written is reported with the validator's fault, never
// as written, and goes to no composer; the path keeps what it had.
TEST_F(SaftFormTest, AFileThatFailsTheSchemaIsReportedAndNotWritten) {
    const QString ficheiro = home.file(QStringLiteral("saft.xml"));
    kvtest::writeFile(ficheiro, "antigo");
    const TSAFT::AntesDeValidar antes = TSAFT::SetAntesDeValidar([](const QString& escrito) {
        kvtest::writeFile(
            escrito, kvtest::readFile(escrito).replace("<TaxCode>NOR</TaxCode>", "<TaxCode>X</TaxCode>"));
    });
    form->beFilePath->setText(ficheiro);
    form->ckbSendMail->setChecked(true);
    bool composto = false;
    kvtest::onModal<TDocEmailComposeForm>([&](TDocEmailComposeForm* c) {
        composto = true;
        c->reject();
    });
    texts.clear();
    EXPECT_FALSE(form->Exportar());
    TSAFT::SetAntesDeValidar(antes);
    kvtest::cancelModalWaits();
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(
        texts[0].startsWith(QString::fromUtf8("O ficheiro SAF-T não foi gerado: o ficheiro escrito não "
                                              "cumpre o esquema oficial (linha ")))
        << texts[0].toStdString();
    EXPECT_FALSE(composto);
    EXPECT_EQ(kvtest::readFile(ficheiro), QByteArray("antigo"));
}

TEST_F(SaftFormTest, TheCommandOpensIt) {
    TMainForm main(*dm);
    main.confirmClose = false;
    const TCommand* command = CommandRegistry::instance().commandByKey(QStringLiteral("Saft"));
    ASSERT_NE(command, nullptr);
    main.show();
    QApplication::setActiveWindow(&main);
    bool aberto = false;
    kvtest::onModal<TSaftForm>([&](TSaftForm* f) {
        aberto = true;
        f->btnCancelar->click();
    });
    main.RunCommand(*command, QString());
    EXPECT_TRUE(aberto);
}

} // namespace
