#pragma once

// "Guardar Filtro" and "Guardar Vista": a name of the category (typed in capitals or
// chosen among those the user sees), a description, whether it is private; the filter's
// text can be edited before it is kept. Saving a name again replaces its row, when that
// row is the user's.

#include "core/forms/windows/ContentForm.h"
#include "platform/data/FilterCriteria.h"

#include <QByteArray>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace kv {
class TFilterBuilder;
namespace ui {
class TDBGrid;
}
} // namespace kv

// The part both save dialogs share.
class TGuardarBaseForm : public TContentForm {
    Q_OBJECT
public:
    TGuardarBaseForm(TMyDM& dm, QWidget* parent, bool filtro);

    QTabWidget* Pagina;
    QComboBox* cbNome;
    QPlainTextEdit* meDescricao;
    QCheckBox* cbPrivado;
    QPushButton *btnGuardar, *btnCancelar;
    // The ID of the row kept by the last save (0 none).
    int SavedId = 0;

protected:
    // Runs the dialog for the category until a name is kept or the user gives up;
    // `guardar` stores under the name and answers the refusal ("" when kept).
    bool Correr(int categoria, const std::function<QString(const QString& nome)>& guardar);
    QWidget* m_pagina;

private:
    bool m_filtro;
    std::function<QString(const QString&)> m_guardar;
};

class TGuardarFiltroForm : public TGuardarBaseForm {
    Q_OBJECT
public:
    explicit TGuardarFiltroForm(TMyDM& dm, QWidget* parent = nullptr);
    // The grid's filter (TIPO 1) or the builder's (TIPO 3); false when nothing was kept.
    bool Execute(int categoria, const kv::ui::TDBGrid& grid);
    bool Execute(int categoria, const kv::TFilterBuilder& builder);

    QGroupBox* gbConteudo;
    QPlainTextEdit* meFiltro;

private:
    bool Guardar(int categoria, const kv::FilterCriteria& criteria, const QString& texto, int tipo);
};

class TGuardarVistasForm : public TGuardarBaseForm {
    Q_OBJECT
public:
    explicit TGuardarVistasForm(TMyDM& dm, QWidget* parent = nullptr);
    // The writer fills the view's content; false when it fails or nothing was kept.
    using Writer = std::function<bool(QByteArray& dados)>;
    bool Execute(int categoria, const Writer& writer);
};

TGuardarFiltroForm* EnsureGuardarFiltroForm();
TGuardarVistasForm* EnsureGuardarVistasForm();
