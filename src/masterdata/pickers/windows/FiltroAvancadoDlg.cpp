#include "masterdata/pickers/windows/FiltroAvancadoDlg.h"

#include "platform/ui/DBGrid.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

enum Column { ColCampo, ColOperador, ColValor };

struct Operador {
    const char* caption; // UTF-8
    kv::FilterOperator op;
};

const Operador kOperadores[] = {
    {"igual a", kv::FilterOperator::Equal},         {"diferente de", kv::FilterOperator::NotEqual},
    {"menor que", kv::FilterOperator::Less},        {"menor ou igual a", kv::FilterOperator::LessEqual},
    {"maior que", kv::FilterOperator::Greater},     {"maior ou igual a", kv::FilterOperator::GreaterEqual},
    {"começa por", kv::FilterOperator::BeginsWith}, {"contém", kv::FilterOperator::Like},
    {"está vazio", kv::FilterOperator::Equal},
};
constexpr int kContem = 7;
constexpr int kVazio = 8;

} // namespace

TFiltroAvancadoDlg::TFiltroAvancadoDlg(const kv::ui::TDBGrid& grid, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FiltroAvancadoDlg"));
    setWindowTitle(QStringLiteral("Filtro Avançado"));
    resize(620, 300);
    for (const QString& field : grid.columnsInViewOrder()) {
        if (!grid.isColumnVisible(field)) continue;
        m_fields << field;
        m_captions << grid.columnCaption(field);
    }

    cbJuncao = new QComboBox;
    cbJuncao->addItems({QStringLiteral("Todas as condições (E)"), QStringLiteral("Qualquer condição (OU)")});
    Condicoes = new QTableWidget(0, 3);
    Condicoes->setHorizontalHeaderLabels(
        {QStringLiteral("Campo"), QStringLiteral("Operador"), QStringLiteral("Valor")});
    Condicoes->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* adicionar = new QPushButton(QStringLiteral("Adicionar Condição"));
    connect(adicionar, &QPushButton::clicked, this, [this] { AddCondition(); });
    auto* remover = new QPushButton(QStringLiteral("Remover Condição"));
    connect(remover, &QPushButton::clicked, this, [this] {
        if (Condicoes->currentRow() >= 0) Condicoes->removeRow(Condicoes->currentRow());
    });
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botoes, &QDialogButtonBox::accepted, this, &TFiltroAvancadoDlg::confirm);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Mostrar os registos que cumprem")));
    topo->addWidget(cbJuncao);
    topo->addStretch();
    auto* linha = new QHBoxLayout;
    linha->addWidget(adicionar);
    linha->addWidget(remover);
    linha->addStretch();
    linha->addWidget(botoes);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(Condicoes, 1);
    layout->addLayout(linha);
}

QStringList TFiltroAvancadoDlg::OperatorCaptions() {
    QStringList out;
    for (const Operador& o : kOperadores) out << QString::fromUtf8(o.caption);
    return out;
}

void TFiltroAvancadoDlg::AddCondition(const QString& field, int op, const QString& value) {
    const int row = Condicoes->rowCount();
    Condicoes->insertRow(row);
    auto* campo = new QComboBox;
    for (int i = 0; i < m_fields.size(); ++i) campo->addItem(m_captions[i], m_fields[i]);
    if (const int i = m_fields.indexOf(field.toUpper()); i >= 0) campo->setCurrentIndex(i);
    auto* operador = new QComboBox;
    operador->addItems(OperatorCaptions());
    operador->setCurrentIndex(op);
    Condicoes->setCellWidget(row, ColCampo, campo);
    Condicoes->setCellWidget(row, ColOperador, operador);
    Condicoes->setCellWidget(row, ColValor, new QLineEdit(value));
}

void TFiltroAvancadoDlg::confirm() {
    if (!onAccept || onAccept(Criteria())) accept();
}

void TFiltroAvancadoDlg::SetJuncaoOu(bool ou) {
    cbJuncao->setCurrentIndex(ou ? 1 : 0);
}

kv::FilterCriteria TFiltroAvancadoDlg::Criteria() const {
    kv::FilterCriteria criteria;
    criteria.caseInsensitive = true;
    criteria.root.boolOperator =
        cbJuncao->currentIndex() == 1 ? kv::FilterBoolOperator::Or : kv::FilterBoolOperator::And;
    for (int row = 0; row < Condicoes->rowCount(); ++row) {
        const auto* campo = static_cast<QComboBox*>(Condicoes->cellWidget(row, ColCampo));
        const int op = static_cast<QComboBox*>(Condicoes->cellWidget(row, ColOperador))->currentIndex();
        const QString value = static_cast<QLineEdit*>(Condicoes->cellWidget(row, ColValor))->text();
        if (campo->currentIndex() < 0 || op < 0) continue;
        QVariant v = value;
        if (op == kContem) v = QLatin1Char('%') + value + QLatin1Char('%');
        if (op == kVazio) v = QVariant();
        criteria.root.addItem(campo->currentData().toString(), kOperadores[op].op, v);
    }
    return criteria;
}
