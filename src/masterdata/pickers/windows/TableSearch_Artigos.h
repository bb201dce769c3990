#pragma once

#include "masterdata/pickers/windows/TableSearch.h"

// The picker of articles, with their prices and families and, when given a warehouse,
// each article's stock there.
class TArtigosSearchForm : public TTableSearchForm {
    Q_OBJECT
public:
    explicit TArtigosSearchForm(TMyDM& dm, QWidget* parent = nullptr);

    QString SearchCodigo;  // upper-cased prefix of CODIGO; empty: any
    QString SearchCodigo2; // upper-cased prefix of CODIGO_ALTERNATIVO; empty: any

    // Lists the articles whose code starts with ACodigo (all when empty; then on the
    // "#" tab). AID and ARecNo take the chosen row's ID and row number (-1 and -1 when
    // nothing was chosen); SelectedCodigo its code. A non-null AArmazem shows the
    // stock of each article in that warehouse. True when a row was chosen.
    bool Execute(const QString& ACodigo, QVariant& AID, qint64& ARecNo, bool AShowDlgButton,
                 const QVariant& AArmazem);
    // The same, on the alternative code.
    bool Execute2(const QString& ACodigo, QVariant& AID, qint64& ARecNo, bool AShowDlgButton,
                  const QVariant& AArmazem);

    void PreProcess() override;

private:
    bool Run(QVariant& AID, qint64& ARecNo, bool AShowDlgButton, const QVariant& AArmazem);
};

// The run's one picker over `dm`, made on first use.
TArtigosSearchForm& EnsureArtigosSearchForm(TMyDM& dm);
