/*
 * Tells the window's own close apart from other ways out by a flag that closeEvent holds around
 * the base handler, so that AskBeforeClose, when it runs inside that handler, can offer to save
 * the pending row.
 */
#include "works/common/windows/RegistoObrasForm.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/Messages.h"

#include <QCloseEvent>
#include <QPointer>

bool TRegistoObrasForm::AskBeforeClose() {
    if (!m_fechoProprio) return TContentForm::AskBeforeClose();
    const int resposta = kv::AskConfirmCancel(QString::fromUtf8("Quer guardar as alterações que fez?"));
    if (resposta == kv::AnswerCancel) return false;
    if (resposta == kv::AnswerNo) return true;
    bool guardado = false;
    DataModule().Guard([&] { guardado = GuardarPendentes(); });
    return guardado;
}

void TRegistoObrasForm::closeEvent(QCloseEvent* e) {
    if (isHidden()) {
        TContentForm::closeEvent(e);
        return;
    }
    // The base handler may destroy the form, so this guard is tested before a member is touched
    // again.
    const QPointer<TRegistoObrasForm> self(this);
    m_fechoProprio = true;
    TContentForm::closeEvent(e);
    if (!self) return;
    m_fechoProprio = false;
    if (!isHidden()) return;
    Fechado();
}
