// Every record window (and the general settings) on a 1366×768 screen: none needs more than the screen to
// show (what does not fit scrolls under the ribbon, which stays in place), none opens larger than the screen
// it is on, and every ribbon shows whole.
#include "CompanyUserFixture.h"

#include "core/companies/windows/DefGeralDlg.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "masterdata/articles/windows/FichaArtigosExpressForm.h"
#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/articles/windows/FichaCompostosForm.h"
#include "masterdata/articles/windows/FichaLotesForm.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/FichaReferenciasForm.h"
#include "masterdata/entities/engine/FichaClientes.h"
#include "masterdata/entities/engine/FichaContactos.h"
#include "masterdata/entities/engine/FichaEquipamentos.h"
#include "masterdata/entities/engine/FichaFornecedores.h"
#include "masterdata/entities/engine/FichaObras.h"
#include "masterdata/entities/engine/FichaPessoal.h"
#include "masterdata/entities/engine/FichaSeguros.h"
#include "masterdata/entities/engine/FichaVendedores.h"
#include "masterdata/entities/windows/FichaClientesForm.h"
#include "masterdata/entities/windows/FichaContactosForm.h"
#include "masterdata/entities/windows/FichaEquipamentosForm.h"
#include "masterdata/entities/windows/FichaFornecedoresForm.h"
#include "masterdata/entities/windows/FichaObrasForm.h"
#include "masterdata/entities/windows/FichaPessoalForm.h"
#include "masterdata/entities/windows/FichaPosForm.h"
#include "masterdata/entities/windows/FichaSegurosForm.h"
#include "masterdata/entities/windows/FichaVendedoresForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/ui/RibbonBar.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <iostream>

using namespace kv;

namespace {

struct RecordWindowsScreenTest : CompanyUserFixture {
    void SetUp() override {
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Ana');"
                "INSERT INTO SEGUROS (ID, OBJECTO_TIPO, OBJECTO, APOLICE) VALUES (1, 3, 'Casa', 'AP-1');"),
            TFichaClientes::kMenu, kAllRights));
        for (int menu :
             {TFichaFornecedores::kMenu, TFichaArtigos::kMenu, TFichaContactos::kMenu, TFichaObras::kMenu,
              TFichaPessoal::kMenu, TFichaEquipamentos::kMenu, TFichaVendedores::kMenu, TFichaSeguros::kMenu})
            CompanyFixture::grant(kUserId, menu, kAllRights);
    }
};

TEST_F(RecordWindowsScreenTest, EveryRecordWindowFitsA1366By768ScreenWithItsRibbonWholeAndInPlace) {
    using Criar = std::function<std::unique_ptr<TContentForm>(TMyDM&)>;
    auto de = []<typename F>(std::type_identity<F>) -> Criar {
        return [](TMyDM& dm) { return std::make_unique<F>(dm); };
    };
    using Pos = kv::TFichaPos::TTipo;
    auto pos = [](Pos tipo) -> Criar {
        return [tipo](TMyDM& dm) { return std::make_unique<TFichaPosForm>(dm, tipo); };
    };
    const std::pair<const char*, Criar> janelas[] = {
        {"Clientes", de(std::type_identity<TFichaClientesForm>{})},
        {"Fornecedores", de(std::type_identity<TFichaFornecedoresForm>{})},
        {"Artigos", de(std::type_identity<TFichaArtigosForm>{})},
        {"Artigos (rápida)", de(std::type_identity<TFichaArtigosExpressForm>{})},
        {"Compostos", de(std::type_identity<TFichaCompostosForm>{})},
        {"Lotes", de(std::type_identity<TFichaLotesForm>{})},
        {"Números de Série", de(std::type_identity<TFichaNumSeriesForm>{})},
        {"Referências", de(std::type_identity<TFichaReferenciasForm>{})},
        {"Contactos", de(std::type_identity<TFichaContactosForm>{})},
        {"Obras", de(std::type_identity<TFichaObrasForm>{})},
        {"Pessoal", de(std::type_identity<TFichaPessoalForm>{})},
        {"Equipamentos", de(std::type_identity<TFichaEquipamentosForm>{})},
        {"Vendedores", de(std::type_identity<TFichaVendedoresForm>{})},
        {"Seguros", de(std::type_identity<TFichaSegurosForm>{})},
        {"Terminais", pos(Pos::Terminais)},
        {"Caixas", pos(Pos::Caixas)},
        {"Impressoras", pos(Pos::Impressoras)},
        {"Balanças", pos(Pos::Balancas)},
        {"Visores", pos(Pos::Visores)},
        {"Definições Gerais", de(std::type_identity<TDefGeralForm>{})},
    };
    const QSize ecra(1366, 768);
    std::cout << "janela | pede | mínimo | faixa | abre em\n";
    for (const auto& [nome, criar] : janelas) {
        SCOPED_TRACE(nome);
        std::unique_ptr<TContentForm> w = criar(*dm);
        w->show();
        QApplication::processEvents();
        const QSize aberta = w->size();
        // Opened as wide as its content asks, so far as the screen allows: no sideways scroll
        // bar then, else the whole screen's width.
        const int largura = w->screen()->availableGeometry().width();
        if (w->BodyScroll()->sizeHint().width() + w->BodyScroll()->verticalScrollBar()->sizeHint().width() <
            largura - 20)
            EXPECT_EQ(w->BodyScroll()->horizontalScrollBar()->maximum(), 0);
        else
            EXPECT_GE(w->frameGeometry().width(), largura - 20);
        // Opened no taller than the screen it is on (the test's screen is smaller than
        // 1366×768), and no wider than 1366.
        const QSize disponivel = w->screen()->availableGeometry().size();
        EXPECT_LE(w->frameGeometry().height(), disponivel.height());
        EXPECT_LE(w->frameGeometry().width(), ecra.width());
        // Nothing in it asks for more than a 1366×768 screen, and its ribbon shows whole.
        const QSize minimo = w->minimumSizeHint();
        EXPECT_LE(minimo.width(), ecra.width());
        EXPECT_LE(minimo.height(), ecra.height());
        const int faixa = w->Ribbon()->widestPage();
        EXPECT_LE(faixa, ecra.width());
        w->resize(ecra);
        QApplication::processEvents();
        // As wide as the screen, nothing scrolls sideways and no box is squeezed.
        EXPECT_EQ(w->BodyScroll()->horizontalScrollBar()->maximum(), 0);
        for (const QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->isVisible() && !qobject_cast<QAbstractSpinBox*>(e->parentWidget()) &&
                !qobject_cast<QComboBox*>(e->parentWidget()))
                EXPECT_GE(e->width(), 50) << e->objectName().toStdString();
        if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
            EXPECT_TRUE(w->grab().save(out + QStringLiteral("/1366-%1.png").arg(QString::fromUtf8(nome))));
        }
        // Lower than its content, the content scrolls and the ribbon stays where it is.
        w->resize(ecra.width(), 500);
        QApplication::processEvents();
        const int topo = w->Ribbon()->mapTo(w.get(), QPoint(0, 0)).y();
        QScrollBar* rolar = w->BodyScroll()->verticalScrollBar();
        rolar->setValue(rolar->maximum());
        QApplication::processEvents();
        EXPECT_EQ(w->Ribbon()->mapTo(w.get(), QPoint(0, 0)).y(), topo);
        EXPECT_TRUE(w->Ribbon()->isVisible());
        std::cout << nome << " | " << w->sizeHint().width() << "x" << w->sizeHint().height() << " | "
                  << minimo.width() << "x" << minimo.height() << " | " << faixa << " | " << aberta.width()
                  << "x" << aberta.height() << "\n";
    }
}

// Hosted in the main window at 1366×768, a tall record window keeps its ribbon at the top
// of its tab while its content scrolls; its ribbon shows whole.
TEST_F(RecordWindowsScreenTest, AHostedRecordWindowScrollsItsContentUnderItsRibbon) {
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    // Sized once shown: the test's screen is smaller than the one asked for.
    main.resize(1366, 768);
    QApplication::setActiveWindow(&main);
    for (const char* comando : {"FichaClientes", "FichaArtigos"}) {
        SCOPED_TRACE(comando);
        const TCommand* c = CommandRegistry::instance().commandByKey(QLatin1String(comando));
        ASSERT_TRUE(c);
        ASSERT_TRUE(main.RunCommand(*c, QString())) << shown();
        QApplication::processEvents();
        TContentForm* w = nullptr;
        for (QWidget* x : QApplication::allWidgets())
            if (auto* f = qobject_cast<TContentForm*>(x);
                f && f->isVisible() && !f->isWindow() &&
                f->windowTitle().contains(QLatin1String(comando).mid(5)))
                w = f;
        ASSERT_TRUE(w);
        QWidget* tab = w->parentWidget();
        ASSERT_TRUE(tab);
        // The window fits its tab: nothing but its content scrolls.
        EXPECT_LE(w->height(), main.height());
        EXPECT_LE(w->Ribbon()->widestPage(), 1366);
        const QPoint antes = w->Ribbon()->mapTo(&main, QPoint(0, 0));
        QScrollBar* rolar = w->BodyScroll()->verticalScrollBar();
        // The customer's content is taller than the tab; the article's fits it.
        if (QLatin1String(comando) == QLatin1String("FichaClientes")) {
            EXPECT_GT(rolar->maximum(), 0);
        }
        rolar->setValue(rolar->maximum());
        QApplication::processEvents();
        EXPECT_EQ(w->Ribbon()->mapTo(&main, QPoint(0, 0)), antes);
        if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
            EXPECT_TRUE(
                main.grab().save(out + QStringLiteral("/1366-hospedada-%1.png").arg(QLatin1String(comando))));
        }
        w->close();
    }
}

} // namespace
