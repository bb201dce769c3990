#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QLineEdit;
class QToolButton;

// "Ficha de Referência (Cores e Tamanhos)": the live references of one article, one at
// a time, with their size names; bar codes, order, remarks and the void flag can be
// changed. The code search box takes an article code.
class TFichaReferenciasForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TFichaReferenciasForm(TMyDM& dm, QWidget* parent = nullptr);

    // Opens the card on article AArtigo at reference AReferencia (either may be empty).
    bool Execute(const QVariant& AReferencia, const QString& AArtigo);
    bool Execute() { return Execute(QVariant(), QString()); }

    QString fCodigoArtigo;

    void BeforeOpenData() override;
    void SearchByCode(const QString& text) override;

    // The bar-code buttons: an empty bar-code field of the record being edited takes the
    // next article bar code; true when one was given.
    bool GerarCodigoBarras(const QString& field);
    QToolButton* BarCodeButton(int i) const { return i == 1 ? m_cb1 : m_cb2; }

private:
    QToolButton* m_cb1 = nullptr;
    QToolButton* m_cb2 = nullptr;
};
