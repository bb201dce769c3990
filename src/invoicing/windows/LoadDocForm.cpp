/*
 * Asks for a document's type, series, number and year and hands them back through the caller's
 * variables. Opening and copying differ in the window title and in how the filter on types is
 * given; both go through executar, which fills the lists, preselects the caller's values and shows
 * the form modally. The variables are written only on acceptance, so cancelling leaves them alone.
 * A guard closes the lists and removes the filter after each run, so one form can serve calls with
 * different filters.
 */
#include "invoicing/windows/LoadDocForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

namespace {
const QString kCondicao = QStringLiteral("TIPO_DOC");

// Each entry shows the key and the text but carries the trimmed key as its data. A key "FT " with
// text "Fatura" shows "FT - Fatura" and is found under "FT".
void Preencher(QComboBox* box, kv::DataSet& ds, const QString& chave, const QString& texto) {
    box->clear();
    for (ds.first(); !ds.eof(); ds.next()) {
        const QString k = ds.value(chave).toString().trimmed();
        box->addItem(k + QStringLiteral(" - ") + ds.value(texto).toString(), k);
    }
}

// Trims the value as Preencher trims the keys, so padded codes still match. An unknown value
// selects the first entry, and an empty list selects none.
void Escolher(QComboBox* box, const QString& valor) {
    const int i = box->findData(valor.trimmed());
    box->setCurrentIndex(i >= 0 ? i : (box->count() > 0 ? 0 : -1));
}
} // namespace

TLoadDocForm::TLoadDocForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TLoadDocForm"));
    setWindowTitle(QStringLiteral("Consultar Documento"));
    auto* form = Campos = new QFormLayout;
    lcbTipoDoc = new QComboBox;
    lcbTipoDoc->setObjectName(QStringLiteral("lcbTipoDoc"));
    lcbTipoDoc->setMinimumWidth(280);
    lcbSeries = new QComboBox;
    lcbSeries->setObjectName(QStringLiteral("lcbSeries"));
    seNumero = new QSpinBox;
    seNumero->setObjectName(QStringLiteral("seNumero"));
    seNumero->setRange(1, 999999999);
    seAno = new QSpinBox;
    seAno->setObjectName(QStringLiteral("seAno"));
    seAno->setRange(1900, 9999);
    seAno->setValue(QDate::currentDate().year());
    form->addRow(QStringLiteral("Tipo de Documento:"), lcbTipoDoc);
    form->addRow(QStringLiteral("Série:"), lcbSeries);
    form->addRow(QStringLiteral("Número:"), seNumero);
    form->addRow(QStringLiteral("Ano:"), seAno);
    BodyLayout()->addLayout(form);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("Ok"));
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    BodyLayout()->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    ibtTabTipoDoc = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtTabTipoDoc->setSelectSql(DocumentsSql("LoadDocForm.TiposDoc"));
    // The type condition starts switched off; executar gives it its text on each run.
    ibtTabTipoDoc->setCondition(kCondicao, QString(), false);
    ibtTabSeries = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtTabSeries->setSelectSql(DocumentsSql("LoadDocForm.Series"));
}

bool TLoadDocForm::ExecLoad(int& numero, int& ano, QString& serie, QString& tipo, const SqlCondition& tipos) {
    return executar(QStringLiteral("Consultar Documento"), numero, ano, serie, tipo, tipos);
}

bool TLoadDocForm::ExecCopy(int& numero, int& ano, QString& serie, QString& tipo,
                            const QList<TTipoDocumento>& categorias) {
    return executar(QStringLiteral("Copiar do Documento"), numero, ano, serie, tipo,
                    CondicaoCategorias(categorias));
}

bool TLoadDocForm::ExecCopy(int& numero, int& ano, QString& serie, QString& tipo, const SqlCondition& tipos) {
    return executar(QStringLiteral("Copiar do Documento"), numero, ano, serie, tipo, tipos);
}

// Closes both lists and drops the type filter, so the next run does not inherit it. The boxes keep
// their entries, as they hold copies.
void TLoadDocForm::fecharListas() {
    ibtTabTipoDoc->close();
    ibtTabSeries->close();
    ibtTabTipoDoc->setCondition(kCondicao, QString(), false);
}

bool TLoadDocForm::executar(const QString& caption, int& numero, int& ano, QString& serie, QString& tipo,
                            const SqlCondition& tipos) {
    setWindowTitle(caption);
    struct Fim {
        TLoadDocForm* f;
        ~Fim() { f->fecharListas(); }
    } fim{this};
    // Clears any earlier state before the new condition is set. Blank filter text leaves the
    // condition off, and the list then offers whatever the query gives.
    fecharListas();
    ibtTabTipoDoc->setCondition(kCondicao, tipos.sql, !tipos.sql.trimmed().isEmpty(), tipos.params);
    ibtTabTipoDoc->applyConditions();
    ibtTabTipoDoc->open();
    ibtTabSeries->open();
    Preencher(lcbTipoDoc, *ibtTabTipoDoc, QStringLiteral("CODIGO"), QStringLiteral("DESIGNACAO"));
    Preencher(lcbSeries, *ibtTabSeries, QStringLiteral("SERIE_ID"), QStringLiteral("DESIGNACAO"));
    // The spin box clamps to its range, so a number of 0 appears as 1.
    seNumero->setValue(numero);
    // A year of zero or less means none was given, and the current one is offered.
    seAno->setValue(ano > 0 ? ano : QDate::currentDate().year());
    Escolher(lcbTipoDoc, tipo);
    TMyDM& dm = DataModule();
    // Without this user option the series is fixed to the session's own and the box is locked,
    // whatever series the caller passed.
    const bool outraSerie = dm.GetUserField(dm.UserID, QStringLiteral("CONSULTA_DOC_OUTRA_SERIE")).toBool();
    Escolher(lcbSeries, outraSerie ? serie : dm.Serie());
    lcbSeries->setEnabled(outraSerie);
    seNumero->setFocus();
    seNumero->selectAll();
    if (ShowModal() != QDialog::Accepted) return false;
    numero = seNumero->value();
    ano = seAno->value();
    tipo = lcbTipoDoc->currentData().toString();
    // A locked box is not read back, so the caller's series stays as it was passed.
    if (lcbSeries->isEnabled()) serie = lcbSeries->currentData().toString();
    return true;
}
