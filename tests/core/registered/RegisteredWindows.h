#pragma once

// A subsystem in miniature: one command and one hosted window, put in the registries
// by its Register…() function the way a later subsystem's library does it.

#include "core/forms/windows/ContentForm.h"

class TMyDM;

class TJanelaRegistadaForm : public TContentForm {
    Q_OBJECT
public:
    explicit TJanelaRegistadaForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TJanelaRegistadaForm() override;
    bool Execute();

    int executions = 0;
    static inline int made = 0;
};

inline constexpr const char* kJanelaRegistadaCommand = "JanelaRegistada";
inline constexpr const char* kJanelaRegistadaOpener = "TJanelaRegistadaForm";

void RegisterRegisteredWindows();
