// Which format a stored picture is read in, from the extension written beside it.
#include "core/common/engine/Fotos.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(Fotos, TheClassOfAFormat) {
    const struct {
        QVariant formato;
        TFotoClasse classe;
    } cases[] = {{"png", TFotoClasse::Png},  {"jpeg", TFotoClasse::Jpeg},     {"gif", TFotoClasse::Gif},
                 {"PNG", TFotoClasse::Jpeg}, // compared as written: unknown, read as JPEG
                 {"", TFotoClasse::Jpeg},    {QVariant(), TFotoClasse::Jpeg}, {"emf", TFotoClasse::Metafile}};
    for (const auto& c : cases)
        EXPECT_EQ(ClasseDaFoto(c.formato), c.classe) << c.formato.toString().toStdString();
    EXPECT_EQ(ExtensaoDaClasse(TFotoClasse::Jpeg), "jpg");
    EXPECT_EQ(GetGraphicClassByExt("txt"), TFotoClasse::Nenhuma);
}
