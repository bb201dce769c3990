#pragma once

#include "core/forms/windows/ContentForm.h"

#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
namespace kv {
class FibDataSet;
}
namespace kv::ui {
class TDBGrid;
}

// "Exportação SAFT-PT": the tax audit file of the open company for a period, written to
// the file the user names.
class TSaftForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 99901;

    explicit TSaftForm(TMyDM& dm, QWidget* parent = nullptr);

    // From 1 January to today, no file yet; modal.
    bool Execute();
    // "Iniciar Exportação": the file, and what came of it; true when it was written.
    bool Exportar();
    // " Procurar ...": the file dialog (tests put their own). Returns the previous one.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static FileChooser SetFileChooser(FileChooser chooser);

    QDateEdit* deDeData = nullptr;
    QDateEdit* deAteData = nullptr;
    QCheckBox* ckbSendMail = nullptr;
    QLineEdit* beFilePath = nullptr;
    QPushButton* btnProcurar = nullptr;
    QPushButton* btnAvancar = nullptr;
    QPushButton* btnCancelar = nullptr;
    kv::ui::TDBGrid* TiposGrid = nullptr;

private:
    static FileChooser& chooser();
    kv::FibDataSet* m_tipos;
};

void RegisterSaft();
