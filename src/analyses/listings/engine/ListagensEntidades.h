#pragma once

// The entity listings as analysis members, and what their windows decide without a
// window: the articles list's select, the user fields' captions and the insurance rows'
// style.

#include "core/analysis/engine/AnaliseMembros.h"

#include <QHash>
#include <QVariant>

class TMyDM;

// The opener keys of the members with a window of their own.
namespace listagens {
inline const QString kClientes = QStringLiteral("EnsureHostedListagemClientesForm");
inline const QString kClientesEmbutida = QStringLiteral("EnsureEmbeddedListagemClientesForm");
inline const QString kFornecedores = QStringLiteral("EnsureHostedListagemFornecedoresForm");
inline const QString kFornecedoresEmbutida = QStringLiteral("EnsureEmbeddedListagemFornecedoresForm");
inline const QString kArtigos = QStringLiteral("EnsureHostedListagemArtigosForm");
inline const QString kArtigosEmbutida = QStringLiteral("EnsureEmbeddedListagemArtigosForm");
inline const QString kVendedores = QStringLiteral("EnsureHostedListagemVendedoresForm");
inline const QString kSeguros = QStringLiteral("EnsureListagemSegurosForm");
inline const QString kCartoes = QStringLiteral("EnsureHostedAnaliseCliCartoesForm");
} // namespace listagens

QVector<TAnaliseMembro> ListagensEntidades();

// The articles list reads the stock of each article only when the company asks for it
// (STK_LISTA_STOCK true); any other value, Null included, reads the plain list.
QString QueryListagemArtigos(const QVariant& stkListaStock);

// The captions the company gave its user fields, by column: USER1T..3T with their
// "NOME de " companions, USER1N..3N, USER1D..3D, USER1C..6C. An empty setting gives no
// entry, so the column keeps its own caption.
QHash<QString, QString> LegendasCamposUtilizador(const QHash<QString, QVariant>& definicoes);
// The same from the branch's settings.
QHash<QString, QString> LegendasCamposUtilizador(TMyDM& dm);

// The style of an insurance row: an alert wins over an expiry; "" none.
QString EstiloSeguro(const QVariant& vencido, const QVariant& alerta);

// The contacts, annotations and attachments lists of every subject.
namespace listagens {
inline const QString kObrasContactos = QStringLiteral("EnsureHostedAnaliseObrasContactosForm");
inline const QString kVendedoresAnexos = QStringLiteral("EnsureHostedAnaliseVendedoresAnexosForm");
// The look-up of the program's users, by USER_ID, that these lists show names through.
inline const QString kUtilizadores = QStringLiteral("LISTAGENS_UTILIZADORES");
} // namespace listagens
QVector<TAnaliseMembro> ListagensFichas();
