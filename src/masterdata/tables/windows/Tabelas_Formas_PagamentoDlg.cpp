/*
 * Edits the payment methods and lets the user load or clear a JPEG picture held in the row itself.
 * A click on a button in the grid's picture column reaches ImagemButton, which puts the row in
 * edit mode and sets the field; posting the row is left to the usual record actions.
 */
#include "masterdata/tables/windows/Tabelas_Formas_PagamentoDlg.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"

#include <QFile>
#include <QFileDialog>

TTabFormasPagamentoForm::TTabFormasPagamentoForm(TMyDM& dm, QWidget* parent) : TTabelasForm(dm, parent) {
    setObjectName(QStringLiteral("TabFormasPagamentoForm"));
    ReloadAfterPost = false;
    ibtTabelas->setSelectSql(MasterdataSql("Tabelas_Formas_PagamentoDlg.SelectTabFormasPagamento"));
    ibtTabelas->setUpdateTableName(QStringLiteral("TAB_FORMAS_PAGAMENTO"));
    ibtTabelas->setKeyFields(QStringLiteral("ID"));
    ibtTabelas->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_TAB_FORMAS_PAGAMENTO_ID"));
    connect(TabelasGrid, &kv::ui::TDBGrid::columnButtonClicked, this,
            [this](const QString& field, int button) {
                if (field == QLatin1String("IMAGEM_POS")) ImagemButton(button);
            });
}

bool TTabFormasPagamentoForm::Prepare(const QString&, const QString&) {
    return PrepareFixed(QStringLiteral("Tabela de Formas de Pagamento"));
}

void TTabFormasPagamentoForm::Statements() {
    ibtTabelas->generateModifySql();
}

void TTabFormasPagamentoForm::DescribeColumns(kv::ui::TGridView& view) {
    TTabelasForm::DescribeColumns(view);
    view.add({.field = "MOSTRA_POS", .caption = "MOSTRA no POS", .checkBox = true});
    // The position of a button is the number ImagemButton receives: 0 picks a file, 1 clears the
    // picture.
    view.add({.field = "IMAGEM_POS", .caption = "IMAGEM no POS", .buttons = {"…", "X"}});
}

void TTabFormasPagamentoForm::ImagemButton(int button) {
    if (!ibtTabelas->active() || ibtTabelas->isEmpty()) return;
    QByteArray picture;
    if (button == 0) {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Imagem"), QString(),
                                                          QStringLiteral("Imagens JPEG (*.jpg *.jpeg)"));
        if (file.isEmpty()) return;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return;
        picture = f.readAll();
    }
    // The early returns all come before this point, so a cancelled dialog or a file that cannot be
    // opened leaves the row untouched.
    DataSetActions->beforeAction();
    try {
        // Calling edit() fires BeforeEdit and with it GuardEdit. A kv::Abort ends the method
        // silently, while other standard exceptions are reported.
        if (!ibtTabelas->isEditing()) ibtTabelas->edit();
        // The clear button leaves the picture empty, and empty is stored as null; a file of zero
        // bytes therefore clears the field too.
        ibtTabelas->setValue(QStringLiteral("IMAGEM_POS"),
                             picture.isEmpty() ? QVariant() : QVariant(picture));
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}
