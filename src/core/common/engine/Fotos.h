#pragma once

// Pictures kept in a blob column with the extension of their format in another
// (FOTO / FORMATO_FOTO, IMAGEM / FORMATO_IMAGEM): which format a stored picture is read
// in, and which extension a stored one is written with.

#include <QString>
#include <QVariant>

namespace kv {

enum class TFotoClasse { Nenhuma, Jpeg, Png, Bmp, Ico, Gif, Metafile };

// "jpg" or "jpeg" JPEG, "png", "bmp", "ico", "gif", "wmf" or "emf" a metafile; anything
// else none. Compared exactly, lower case as written.
TFotoClasse GetGraphicClassByExt(const QString& ext);
// The class a stored picture is read as: its format column's, JPEG when that says none.
TFotoClasse ClasseDaFoto(const QVariant& formato);
// The extension written beside a picture of the class ("jpg" for JPEG).
QString ExtensaoDaClasse(TFotoClasse classe);
// The class of a picture file, by its extension in lower case.
TFotoClasse ClasseDoFicheiro(const QString& fileName);
// The image format name a reader takes for the class ("JPEG", "PNG" …; empty for none
// and for metafiles, which have no reader here).
QByteArray FormatoDeLeitura(TFotoClasse classe);

} // namespace kv
