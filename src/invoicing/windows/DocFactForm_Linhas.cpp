// What the invoicing editor's line grid has of its own: the document's margin under the
// totals and the row colours (short of stock, below cost). The grid itself is the base's
// (DocBaseForm_Linhas.cpp).
#include "invoicing/windows/DocFactForm.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/RegrasLinhas.h"
#include "platform/data/MemTable.h"
#include "platform/data/Rounding.h"
#include "platform/ui/DBGrid.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

// Has to run after TotaisPanel and its layout exist, since the panel is looked up by object name
// and the margin is placed inside it.
void TDocFactForm::CriarMargem() {
    // The document's margin, for who may see profits.
    MargemPanel = new QWidget;
    MargemPanel->setObjectName(QStringLiteral("MargemPanel"));
    auto* margem = new QHBoxLayout(MargemPanel);
    margem->setContentsMargins(0, 0, 0, 0);
    margem->addWidget(new QLabel(QStringLiteral("Margem:")));
    lblT_LUCRO2_PER = new QLabel;
    lblT_LUCRO2_PER->setObjectName(QStringLiteral("lblT_LUCRO2_PER"));
    lblT_LUCRO2_PER->setMinimumWidth(70);
    lblT_LUCRO2_PER->setFrameShape(QFrame::StyledPanel);
    lblT_LUCRO2_PER->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    margem->addWidget(lblT_LUCRO2_PER);
    // Goes in just before the last item: with four items the index is 3 and the old last one moves
    // to 4. In an empty layout the index is -1, which Qt treats as append.
    if (auto* totais = findChild<QGroupBox*>(QStringLiteral("TotaisPanel")))
        if (auto* l = qobject_cast<QHBoxLayout*>(totais->layout()))
            l->insertWidget(l->count() - 1, MargemPanel);
}

// The column argument is ignored, so every cell of a row gets the same style. The lambda runs at
// each style request and therefore follows the current values of the line.
void TDocFactForm::LigarCoresLinhas() {
    LinhasGridView->styleModel()->cellStyle = [this](int linha, const QString&) {
        return EstiloDaLinha(linha);
    };
}

// ---------------------------------------------------------------- margin

void TDocFactForm::ActualizarMargemPercent() {
    // The label keeps its last text while there is no document.
    if (!Documento) return;
    // Two decimals are kept even when they are zeros, in the user's locale: 12.5 shows as 12,50%
    // where the comma is the decimal sign.
    lblT_LUCRO2_PER->setText(
        QLocale().toString(kv::RoundToDecimals(2, Documento->TotaisDoc().TLucroPercent), 'f', 2) +
        QLatin1Char('%'));
}

// ---------------------------------------------------------------- row colours

QString TDocFactForm::EstiloDaLinha(int linha) const {
    // Rows stay plain while the document is being worked on, so half-filled lines are not judged;
    // the same goes for disabled controls, destination 1 and a locked state.
    if (!Documento || !Tabelas || !LinhasEditaveis() || Documento->IsWorking()) return {};
    kv::MemTable* l = Tabelas->MemLinhas;
    if (l->controlsDisabled() || Documento->Doc_Destino() == 1 || Documento->IsDocEstadoLocked()) return {};
    // A column missing from the table gives an empty value, which reads as 0, false or blank in
    // the tests below.
    auto v = [&](const char* c) {
        const int i = l->fieldIndex(QString::fromLatin1(c));
        return i < 0 ? QVariant() : l->displayValue(linha, i);
    };
    const bool comCodigo = !v("Codigo").toString().trimmed().isEmpty();
    if (!comCodigo) return {};
    QString estilo;
    // The comparison is strict: with 3 in QtdStk a line of 5 is marked, a line of 3 is not.
    const double qtdTotal = v("QtdTotal").toDouble();
    if (!_User_MSN && v("MovStk").toBool() && v("tipo_stk").toInt() == -1 &&
        qtdTotal > v("QtdStk").toDouble())
        estilo = QStringLiteral("cxStyleLowStock");
    const double incidencia = v("VIncidencia").toDouble();
    // Compares the amount per unit with the unit cost: VIncidencia 90 over Qtd 10 gives 9, which
    // is below a Custo_Un of 9.5. With Qtd 0 the whole amount is compared, which avoids dividing
    // by zero. This test comes last, so its style replaces the low-stock one when both apply.
    if (qtdTotal != 0 && incidencia != 0 && !_User_VAC) {
        const double qtd = v("Qtd").toDouble();
        const double base = qtd != 0 ? incidencia / qtd : incidencia;
        if (base < v("Custo_Un").toDouble()) estilo = QStringLiteral("cxStyleAbaixoCusto");
    }
    return estilo;
}
