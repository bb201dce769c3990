/*
 * Builds and reads the year, month and start-day fields that the hours windows place in their
 * headers, keeping the start day within the month shown.
 */
#include "works/pessoal/windows/CamposMesSalario.h"

#include "core/common/engine/Dates.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

TCamposMesSalario TCamposMesSalario::Criar(QHBoxLayout& cabecalho) {
    auto* ano = new QSpinBox;
    ano->setObjectName(QStringLiteral("edtAno"));
    ano->setRange(1900, 2999);
    auto* mes = new QComboBox;
    mes->setObjectName(QStringLiteral("cbMes"));
    QStringList meses;
    kv::FillMonthNames(&meses);
    mes->addItems(meses);
    auto* inicio = new QSpinBox;
    inicio->setObjectName(QStringLiteral("edtInicio"));
    inicio->setRange(1, 30);
    cabecalho.addWidget(new QLabel(QStringLiteral("Ano:")));
    cabecalho.addWidget(ano);
    cabecalho.addWidget(new QLabel(QStringLiteral("Mês:")));
    cabecalho.addWidget(mes);
    cabecalho.addWidget(new QLabel(QStringLiteral("Mês começa a:")));
    cabecalho.addWidget(inicio);
    return {ano, mes, inicio};
}

// The maximum goes before the value: after a February of 28 days, a start of 31 in March would
// otherwise be cut to 28.
void TCamposMesSalario::Mostrar(int a, int m, int dia) const {
    const QSignalBlocker ba(ano), bm(mes), bi(inicio);
    ano->setValue(a);
    mes->setCurrentIndex(m - 1);
    inicio->setMaximum(QDate(a, m, 1).daysInMonth());
    inicio->setValue(dia);
}

// With no month chosen (index -1) the result is 0 and the date is invalid with 0 days, so the
// maximum stays as it was.
int TCamposMesSalario::Mes() const {
    const int m = mes->currentIndex() + 1;
    const int dias = QDate(ano->value(), m, 1).daysInMonth();
    if (dias > 0) inicio->setMaximum(dias);
    return m;
}
