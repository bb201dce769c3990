/*
 * Wraps a filter builder bound to a grid in a dialog and turns its condition tree into filter
 * criteria. OK goes through confirm(), which builds the criteria, offers them to onAccept and
 * closes only if they are taken. The builder's first top-level item is the outer group, on which
 * the methods that add and join conditions rely.
 */
#include "masterdata/pickers/windows/FiltroAvancadoDlg.h"

#include "core/forms/windows/FilterBuilder.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>

TFiltroAvancadoDlg::TFiltroAvancadoDlg(const kv::ui::TDBGrid& grid, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FiltroAvancadoDlg"));
    setWindowTitle(QStringLiteral("Filtro Avançado"));
    resize(680, 340);
    Builder = new kv::TFilterBuilder;
    Builder->bindGrid(const_cast<kv::ui::TDBGrid*>(&grid));
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botoes, &QDialogButtonBox::accepted, this, &TFiltroAvancadoDlg::confirm);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Builder, 1);
    layout->addWidget(botoes);
}

QStringList TFiltroAvancadoDlg::OperatorCaptions() {
    QStringList out;
    for (const kv::TFilterBuilder::Operador& o : kv::TFilterBuilder::Operadores()) out << o.caption;
    return out;
}

void TFiltroAvancadoDlg::AddCondition(const QString& field, int op, const QString& value) {
    QTreeWidgetItem* item = Builder->addCondition(field, kv::FilterOperator::Equal, value);
    // The condition is created with Equal and then switched through the combo in column 1, so op
    // is a position in Operadores(), the same order OperatorCaptions() gives.
    if (auto* combo = qobject_cast<QComboBox*>(Builder->tree()->itemWidget(item, 1)))
        combo->setCurrentIndex(op);
    // Conditions go one after the other in the outer group.
    Builder->tree()->setCurrentItem(Builder->tree()->topLevelItem(0));
}

void TFiltroAvancadoDlg::confirm() {
    kv::FilterCriteria c;
    try {
        c = Criteria();
    } catch (const kv::FilterCriteriaError& e) {
        // A value that can't be converted is reported and the dialog stays open with its
        // conditions. Without an onAccept, valid criteria close it directly.
        kv::ReportError(e.message());
        return;
    }
    if (!onAccept || onAccept(c)) accept();
}

void TFiltroAvancadoDlg::SetJuncaoOu(bool ou) {
    QTreeWidgetItem* raiz = Builder->tree()->topLevelItem(0);
    // The outer group's combo sits in column 0: index 1 is OU, 0 is E.
    if (auto* combo = qobject_cast<QComboBox*>(Builder->tree()->itemWidget(raiz, 0)))
        combo->setCurrentIndex(ou ? 1 : 0);
}

kv::FilterCriteria TFiltroAvancadoDlg::Criteria() const {
    return Builder->criteria();
}
