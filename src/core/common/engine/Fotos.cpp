/*
 * Maps between file extensions, picture classes and the format names an image reader takes. A
 * stored picture goes from its format column through ClasseDaFoto to FormatoDeLeitura; a picture
 * file goes through ClasseDoFicheiro, and ExtensaoDaClasse gives the extension to store beside it.
 */
#include "core/common/engine/Fotos.h"

#include <QFileInfo>

namespace kv {

TFotoClasse GetGraphicClassByExt(const QString& ext) {
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return TFotoClasse::Jpeg;
    if (ext == QLatin1String("png")) return TFotoClasse::Png;
    if (ext == QLatin1String("bmp")) return TFotoClasse::Bmp;
    if (ext == QLatin1String("ico")) return TFotoClasse::Ico;
    if (ext == QLatin1String("gif")) return TFotoClasse::Gif;
    if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) return TFotoClasse::Metafile;
    return TFotoClasse::Nenhuma;
}

TFotoClasse ClasseDaFoto(const QVariant& formato) {
    const TFotoClasse c = formato.isNull() ? TFotoClasse::Nenhuma : GetGraphicClassByExt(formato.toString());
    // An absent, empty or unknown format ends as JPEG, so callers never receive Nenhuma from here.
    // The column's text is compared as it stands, with no lowering of case.
    return c == TFotoClasse::Nenhuma ? TFotoClasse::Jpeg : c;
}

QString ExtensaoDaClasse(TFotoClasse classe) {
    switch (classe) {
    case TFotoClasse::Jpeg:
        return QStringLiteral("jpg");
    case TFotoClasse::Png:
        return QStringLiteral("png");
    case TFotoClasse::Bmp:
        return QStringLiteral("bmp");
    case TFotoClasse::Ico:
        return QStringLiteral("ico");
    case TFotoClasse::Gif:
        return QStringLiteral("gif");
    case TFotoClasse::Metafile:
        // Both "wmf" and "emf" are read as this class, but only "wmf" is written. Each extension
        // given here leads GetGraphicClassByExt back to the same class.
        return QStringLiteral("wmf");
    case TFotoClasse::Nenhuma:
        break;
    }
    return {};
}

TFotoClasse ClasseDoFicheiro(const QString& fileName) {
    // Takes the text after the last dot and lowers it, since the comparison is exact: "a.b.PNG"
    // gives "png".
    return GetGraphicClassByExt(QFileInfo(fileName).suffix().toLower());
}

QByteArray FormatoDeLeitura(TFotoClasse classe) {
    switch (classe) {
    case TFotoClasse::Jpeg:
        return "JPEG";
    case TFotoClasse::Png:
        return "PNG";
    case TFotoClasse::Bmp:
        return "BMP";
    case TFotoClasse::Ico:
        return "ICO";
    case TFotoClasse::Gif:
        return "GIF";
    case TFotoClasse::Metafile:
    case TFotoClasse::Nenhuma:
        break;
    }
    return {};
}

} // namespace kv
