#pragma once

#include "core/forms/windows/ContentForm.h"

class QRadioButton;
class QPushButton;

// "Criar Grelhas": how to make the grid of an article that has none.
class TCriaGrelhaInfoForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kAutomatica = 0;
    static constexpr int kPersonalizada = 1;
    static constexpr int kAgoraNao = -1;

    explicit TCriaGrelhaInfoForm(TMyDM& dm, QWidget* parent = nullptr);

    // The option chosen with "Ok"; closed any other way, kAgoraNao. The choice stays
    // for the next time.
    int Execute();

    QRadioButton* rbOpcao[3] = {}; // automatic, personalised, not now
    QPushButton* btnOk = nullptr;
};

// The question asked of the run's kept dialog; kAgoraNao without a company.
int ShowCriaGrelhaInfo();
