#pragma once

#include "platform/data/Messages.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace kv {

// The real boxes as the presenter of the messages engine code reports
// (ReportError, AskConfirm …); the program's start and the window tests install them.
void InstallMessageBoxes();

// "Confirmação", "Sim"/"Não": true on "Sim".
bool ConfirmBox(const QString& text);
// "Aviso", "Informação", "Erro" with one "OK" button: true on OK.
bool WarningBox(const QString& text);
bool InfoBox(const QString& text);
bool ErrorBox(const QString& text);
// "Erro" with "Repetir"/"Cancelar": true on "Repetir" (most callers ignore it).
bool ErrorRetryBox(const QString& text);

// Shows the gathered validation lines (each usually beginning with "- ") together in
// one box under the title. Nothing is shown for an empty list; returns whether a box
// was shown.
bool ValidationBox(const QString& title, const QStringList& lines, const QString& instruction = {},
                   const QString& footer = {});

} // namespace kv
