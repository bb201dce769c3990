#pragma once

#include "core/forms/windows/ContentForm.h"

class QLabel;
class QPushButton;
class TDocumento;
class TGrelhasBandedView;
namespace kv::ui {
class TDBGrid;
}

// "Grelha de Cores e Tamanhos": the quantities of one document line per colour and size.
class TGrelhasEditForm : public TContentForm {
    Q_OBJECT
public:
    explicit TGrelhasEditForm(TMyDM& dm, QWidget* parent = nullptr);

    // The grid of line ARef2Linha of the article: the line's rows when it has them, else
    // built from the article's grids. "Aceitar" writes them back and answers the grid's
    // total; "Fechar", an article without grids (with its message) or a failed write
    // answer -1. An article that cannot be found abandons the caller's step (kv::Abort).
    // Every line's rows are visible again afterwards.
    double Edit(const QString& AArtigo, TDocumento* ADocumento, int ARef2Linha, int AArmazem, int AVendedor,
                bool AReadOnly);

    kv::ui::TDBGrid* GrelhasGrid;
    TGrelhasBandedView* GrelhasBandedView;
    QLabel* bsNomeArtigo;
    QPushButton *OkButton, *CancelButton;
    TDocumento* Documento = nullptr;
    QString Artigo;
    bool ReadOnly = false;
    bool EditMode = false;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

TGrelhasEditForm* EnsureGrelhasEditForm();
