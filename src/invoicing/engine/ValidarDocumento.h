#pragma once

// The checks an invoicing document passes before it is stored: one "- …" line per
// failure, in a fixed order, so that the editor shows them together and a batch or a
// test reads them without a window.

#include <QDate>
#include <QStringList>

class TDocumento;

struct TValidarDocumento {
    bool Fechar = false;  // a closing save (F8, or an output that closes first)
    bool Clientes = true; // the customers' side of the editor
    QDate Hoje = QDate::currentDate();
};

// The lines of every check the master being stored fails; empty when it may be stored.
// A database error of a check reaches the caller.
QStringList ValidarDocumento(TDocumento& doc, const TValidarDocumento& opcoes);

// The validation dialog's texts.
inline constexpr const char* kIrregularidadesTitulo = "Irregularidades no Documento";
inline constexpr const char* kIrregularidadesInstrucao = "Existem as seguintes irregularidades:";
inline constexpr const char* kIrregularidadesRodape =
    "Não pode fechar o documento sem corrigir os pontos indicados.";
